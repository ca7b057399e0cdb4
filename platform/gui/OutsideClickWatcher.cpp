// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/OutsideClickWatcher.h"

#include "platform/gui/X11Connection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

OutsideClickWatcher::OutsideClickWatcher(QObject *parent)
    : QObject(parent)
{}

OutsideClickWatcher::~OutsideClickWatcher()
{
    stop();
}

void OutsideClickWatcher::start()
{
    if (m_watching)
        return;
    prepare();
    if (m_opcode <= 0)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    select(true);
    m_watching = true;
}

void OutsideClickWatcher::prepare()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || m_opcode >= 0)
        return;
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(connection, &xcb_input_id);
    m_opcode = extension && extension->present ? extension->major_opcode : 0;
}

void OutsideClickWatcher::stop()
{
    if (!m_watching)
        return;
    m_watching = false;
    select(false);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void OutsideClickWatcher::select(bool on)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Master devices only (one event a click, not one per physical mouse as well);
    // Qt's own selections on the root are for all devices and stay as they are.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u};
    xcb_input_xi_select_events(connection, root, 1, &mask.head);
    xcb_flush(connection);
}

bool OutsideClickWatcher::nativeEventFilter(const QByteArray &eventType, void *message,
                                            qintptr *result)
{
    Q_UNUSED(result)
    if (!m_watching || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    if (generic->extension == m_opcode && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS)
        emit pressed(); // Qt has no use for these; it goes on with the event as it would
    return false;
}
