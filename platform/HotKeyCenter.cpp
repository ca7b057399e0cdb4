#include "platform/HotKeyCenter.h"

#include "platform/HotKey.h"
#include "platform/NullHotKeyCenter.h"
#include "platform/X11HotKeyCenter.h"

#include <QGuiApplication>

HotKeyCenter::~HotKeyCenter() = default;

std::unique_ptr<HotKeyCenter> HotKeyCenter::createForPlatform()
{
    if (QGuiApplication::platformName() == u"xcb") {
        if (auto x11 = X11HotKeyCenter::create())
            return x11;
    }
    return std::make_unique<NullHotKeyCenter>();
}

std::unique_ptr<HotKey> HotKeyCenter::registerHotKey(quint32 keyCode, quint32 carbonMask,
                                                     const QString &name)
{
    std::unique_ptr<HotKey> hotKey(new HotKey(*this, keyCode, carbonMask, name));
    hotKey->m_refused = !grab(*hotKey);
    return hotKey;
}

void HotKeyCenter::fire(HotKey &hotKey)
{
    hotKey.keyDown();
}

void HotKeyCenter::release(HotKey &hotKey)
{
    if (!hotKey.m_refused)
        ungrab(hotKey);
}
