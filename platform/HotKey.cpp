// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HotKey.h"

#include "platform/HotKeyCenter.h"

// Holds one key combination and its handler for a HotKeyCenter, which creates the object, fires it
// and is told of its destruction.
HotKey::HotKey(HotKeyCenter &center, quint32 keyCode, quint32 carbonMask, QString name,
               QString keyName)
    : m_center(center)
    , m_keyCode(keyCode)
    , m_carbonMask(carbonMask)
    , m_name(std::move(name))
    , m_keyName(std::move(keyName))
{}

HotKey::~HotKey()
{
    m_center.release(*this);
}

void HotKey::keyDown()
{
    if (m_keyDown)
        m_keyDown();
}
