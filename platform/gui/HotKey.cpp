// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/HotKey.h"

#include "platform/gui/HotKeyCenter.h"

// Ties a registration to its center, which must outlive it: the destructor hands it back through
// release(), and a key press comes in through keyDown().
HotKey::HotKey(HotKeyCenter &center, KeyCombination combination, QString name)
    : m_center(center)
    , m_combination(std::move(combination))
    , m_name(std::move(name))
{}

HotKey::~HotKey()
{
    m_center.release(*this);
}

void HotKey::keyDown()
{
    // Keys may arrive before a handler is set, and calling an empty std::function throws.
    if (m_keyDown)
        m_keyDown();
}
