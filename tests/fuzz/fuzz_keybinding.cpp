// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the stored-shortcut JSON decoder on arbitrary bytes.
#include "store/GlobalKeybindPreferences.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto record = GlobalKeybindPreferences::fromJson(bytes);
    if (record) {
        // Whatever decodes must encode and decode back to the same record.
        const auto json = record->toJson();
        if (json && GlobalKeybindPreferences::fromJson(*json) != record)
            std::abort();
        (void)record->description();
    }
    return 0;
}
