// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/X11HotKeyCenter.h"

#include "platform/gui/X11Connection.h"

#include "platform/base/Logging.h"
#include "platform/gui/HotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>

namespace {

// Turns hot keys into passive grabs on the root window, and X key events back into fired
// shortcuts. The modifier map tells which Mod bits stand for NumLock, Alt and Super; grabbing,
// ungrabbing and matching all compute from those masks, so grabs have to be released under the
// masks they were made with. A successful grab puts the hot key on the list that the event filter
// searches. That list holds plain pointers it does not own, so a hot key must be ungrabbed before
// it is destroyed.
constexpr quint16 kShift = XCB_MOD_MASK_SHIFT;
constexpr quint16 kLock = XCB_MOD_MASK_LOCK;
constexpr quint16 kControl = XCB_MOD_MASK_CONTROL;
constexpr quint16 kModMasks =
    XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
// The X error for a key and modifiers that another client has already grabbed.
constexpr quint8 kBadAccess = 10;

// X keysyms we look up in the modifier map.
constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kAltR = 0xffea;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;

} // namespace

std::unique_ptr<X11HotKeyCenter> X11HotKeyCenter::create()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return nullptr;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return nullptr;
    return std::unique_ptr<X11HotKeyCenter>(new X11HotKeyCenter(connection, screen->root));
}

X11HotKeyCenter::X11HotKeyCenter(xcb_connection_t *connection, quint32 root)
    : m_connection(connection)
    , m_root(root)
{
    // Read before any grab can be made, since the grabs are built from these masks.
    readModifierMap();
    qGuiApp->installNativeEventFilter(this);
}

X11HotKeyCenter::~X11HotKeyCenter()
{
    // The application may be gone before this object; qGuiApp is null then.
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

QString X11HotKeyCenter::routeDescription() const
{
    return QCoreApplication::translate("HotKeyCenter",
                                       "The shortcut works in every application (X11 key grab).");
}

// Ctrl+Alt with an altMask of 0x08 gives 0x04 | 0x08 = 0x0c. Qt modifiers other than these four
// are dropped.
quint16 X11HotKeyCenter::xModifiers(Qt::KeyboardModifiers modifiers, quint16 altMask,
                                    quint16 superMask)
{
    quint16 x = 0;
    if (modifiers & Qt::ControlModifier)
        x |= kControl;
    if (modifiers & Qt::ShiftModifier)
        x |= kShift;
    if (modifiers & Qt::AltModifier)
        x |= altMask;
    if (modifiers & Qt::MetaModifier)
        x |= superMask;
    return x;
}

quint16 X11HotKeyCenter::modifiersOf(const HotKey &hotKey) const
{
    return xModifiers(hotKey.combination().modifiers, m_altMask, m_superMask);
}

// If the server does not answer, all three masks stay as they were.
void X11HotKeyCenter::readModifierMap()
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
    auto reply = std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)>(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection),
                                       nullptr),
        &std::free);
    if (!symbols || !reply) {
        xcb_key_symbols_free(symbols);
        return;
    }
    const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    // The mask of the first keysym found on Mod1 to Mod5, else 0. The map is eight rows of
    // perModifier keycodes, with Shift, Lock and Control in rows 0 to 2; a keycode found in row 4
    // gives 1 << 4 = 0x10, which is Mod2. The keycode list ends with a 0 and is ours to free, on
    // the early return too.
    auto maskFor = [&](std::initializer_list<xcb_keysym_t> keysyms) -> quint16 {
        for (xcb_keysym_t keysym : keysyms) {
            xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
            for (xcb_keycode_t *code = codes; code && *code; ++code) {
                for (int modifier = 3; modifier < 8; ++modifier) { // Mod1..Mod5
                    for (int i = 0; i < perModifier; ++i) {
                        if (map[modifier * perModifier + i] == *code) {
                            std::free(codes);
                            return quint16(1u << modifier);
                        }
                    }
                }
            }
            std::free(codes);
        }
        return 0;
    };
    m_numLockMask = maskFor({kNumLock});
    // NumLock may well be on no Mod, and 0 says so; Alt and Super keep their previous mask when
    // the map does not have them.
    if (const quint16 alt = maskFor({kAltL, kAltR}))
        m_altMask = alt;
    if (const quint16 super = maskFor({kSuperL, kSuperR}))
        m_superMask = super;
    xcb_key_symbols_free(symbols);
}

// A passive grab matches the exact modifier state, so Caps Lock or NumLock being on would defeat a
// single grab. Ctrl with NumLock on 0x10 is therefore grabbed as 0x04, 0x06, 0x14 and 0x16. With
// no NumLock mask the variants coincide in pairs, which is harmless: a client may repeat its own
// grab. All four requests go out before the first is checked.
bool X11HotKeyCenter::grabVariants(const HotKey &hotKey, bool grab)
{
    const quint16 modifiers = modifiersOf(hotKey);
    const std::array<quint16, 4> variants = {0, kLock, m_numLockMask,
                                             quint16(kLock | m_numLockMask)};
    std::array<xcb_void_cookie_t, 4> cookies{};
    for (size_t i = 0; i < variants.size(); ++i) {
        const quint16 mask = modifiers | variants[i];
        const auto keycode = static_cast<xcb_keycode_t>(hotKey.combination().nativeKeyCode);
        cookies[i] = grab ? xcb_grab_key_checked(m_connection, 1, m_root, mask, keycode,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                          : xcb_ungrab_key_checked(m_connection, keycode, m_root, mask);
    }
    bool refused = false;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            // Only a key held by another client counts as refused; other errors are freed and
            // passed over.
            refused = refused || error->error_code == kBadAccess;
            std::free(error);
        }
    }
    return !refused;
}

bool X11HotKeyCenter::grab(HotKey &hotKey)
{
    // X keycodes run from 8 to 255; the range is tested first, so a key outside it is not grabbed.
    if (hotKey.combination().nativeKeyCode < 8 || hotKey.combination().nativeKeyCode > 255 ||
        !grabVariants(hotKey, true)) {
        grabVariants(hotKey, false); // drop the variants that did go through
        qCWarning(lcHotKey).noquote()
            << "The global shortcut" << hotKey.name() << "(X keycode"
            << hotKey.combination().nativeKeyCode
            << ") is taken by another program; it will not work until another one is recorded.";
        return false;
    }
    m_grabbed.append(&hotKey);
    return true;
}

void X11HotKeyCenter::ungrab(HotKey &hotKey)
{
    // Both places that keep the pointer let go of it, so the filter cannot reach the hot key
    // afterwards.
    m_grabbed.removeAll(&hotKey);
    if (m_held == &hotKey)
        m_held = nullptr;
    grabVariants(hotKey, false);
    xcb_flush(m_connection);
}

// Returning true keeps the event from Qt; false lets it go on as usual.
bool X11HotKeyCenter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit only marks an event sent by another client, so it is masked off to get the type.
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        // The keyboard map changed: NumLock or Alt may sit on another Mod now.
        for (HotKey *hotKey : std::as_const(m_grabbed))
            grabVariants(*hotKey, false);
        readModifierMap();
        for (HotKey *hotKey : std::as_const(m_grabbed))
            grabVariants(*hotKey, true);
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // With owner_events set, a grabbed key pressed in one of our own windows
    // comes to that window rather than the root: it is the shortcut all the same.
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Caps Lock, NumLock, mouse button and layout group bits are left out, so 0x14 (Ctrl with
    // NumLock on 0x10) becomes 0x04 and equals what modifiersOf() gives.
    const quint16 state = key->state & (kShift | kControl | kModMasks) & ~m_numLockMask;
    for (HotKey *hotKey : std::as_const(m_grabbed)) {
        if (hotKey->combination().nativeKeyCode != key->detail)
            continue;
        // A release is matched by keycode alone, because the modifiers may have been let go before
        // the key.
        if (type == XCB_KEY_RELEASE) {
            if (m_held == hotKey)
                m_held = nullptr;
            m_releaseTime = key->time;
            return true;
        }
        if (state != modifiersOf(*hotKey))
            continue;
        // A repeat's press carries the time of the release before it: a release at 5000 clears
        // m_held, and a press at 5000 is still known as a repeat, while one at 5080 fires. A time
        // of 0 means no release seen yet.
        if (m_held == hotKey || (m_releaseTime != 0 && key->time == m_releaseTime)) {
            m_held = hotKey;
            return true; // auto-repeat while held
        }
        // Set before firing: if that leads to ungrab() for this key, m_held is cleared and stays
        // so. Returning right after also leaves the loop, whose list may have changed.
        m_held = hotKey;
        fire(*hotKey);
        return true;
    }
    return false;
}
