// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TrayFallback.h"

#include "platform/base/GnomeShellExtensions.h"
#include "platform/base/Logging.h"
#include "platform/gui/StatusItem.h"
#include "shell/NoTrayHint.h"

#include <QEvent>
#include <QWidget>

namespace {
// A tray that appears while the hint is up takes the icon at once; the hint
// follows within this.
constexpr int kTrayCheckMs = 1000;

// The variable is a colon-separated list, matched by whole entries in any case: "ubuntu:GNOME"
// gives "ubuntu" and "GNOME", so true. Unset, it gives one empty entry, so false.
bool onGnome()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':');
    return desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}
} // namespace

TrayFallback::TrayFallback(StatusItem &item, QObject *parent)
    : QObject(parent)
    , m_item(item)
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &TrayFallback::waitIsOver);
    m_trayCheck.setInterval(kTrayCheckMs);
    connect(&m_trayCheck, &QTimer::timeout, this, &TrayFallback::checkTray);
}

void TrayFallback::setShellExtensions(std::unique_ptr<GnomeShellExtensions> extensions)
{
    m_extensions = std::move(extensions);
    if (!m_extensions)
        return;
    connect(m_extensions.get(), &GnomeShellExtensions::disabledTrayExtensionFound, this,
            [this](const QString &uuid) {
                // The answer may come before a hint exists or while one is up: it is kept for
                // makeHint() and also given to a present hint.
                m_disabledExtension = uuid;
                if (m_hint)
                    m_hint->offerExtension(uuid);
            });
    connect(m_extensions.get(), &GnomeShellExtensions::enableFailed, this,
            [this](const QString &text) {
                if (m_hint)
                    m_hint->showProblem(text);
            });
}

TrayFallback::~TrayFallback() = default;

// atLogin is read only when the wait ends. A call during the wait starts the time afresh.
void TrayFallback::start(bool atLogin, int waitMs)
{
    m_atLogin = atLogin;
    m_wait.start(waitMs);
}

// False during the wait even without an icon. The tray is asked on each call, so the answer turns
// false again once a tray takes the icon.
bool TrayFallback::noTray() const
{
    return m_waited && !m_item.isInTray();
}

void TrayFallback::waitIsOver()
{
    // Set before the signal below, so that a receiver calling makeHint() at once finds noTray()
    // true.
    m_waited = true;
    if (m_item.isInTray())
        return;
    qCInfo(lcTray) << "No tray shows the icon; the note opens in a window instead.";
    if (m_extensions && onGnome())
        m_extensions->findDisabledTrayExtension();
    if (m_atLogin) {
        // Nothing pops up at login; one word says where Scrivlet is.
        m_item.notify(QStringLiteral("Scrivlet"),
                      tr("Scrivlet is running, but this desktop shows no tray icons. Open the "
                         "note from the application menu (Scrivlet)."));
        // Only the request to show the note is skipped; makeHint() still gives a hint when the
        // user opens the note later.
        return;
    }
    emit showNoteRequested();
}

NoTrayHint *TrayFallback::makeHint(QWidget *window)
{
    if (m_dismissed || !noTray())
        return nullptr;
    removeHint();
    m_hint = new NoTrayHint(onGnome(), window);
    if (!m_disabledExtension.isEmpty())
        m_hint->offerExtension(m_disabledExtension);
    connect(m_hint, &NoTrayHint::dismissed, this, [this] {
        // Never reset, so a dismissal holds as long as this object lives.
        m_dismissed = true;
        removeHint();
    });
    connect(m_hint, &NoTrayHint::enableExtensionRequested, this, [this](const QString &uuid) {
        // A failure comes back through enableFailed, which shows its text in the hint.
        if (m_extensions)
            m_extensions->enable(uuid);
    });
    // The tray is looked for only while the hint is on screen.
    m_hintObject = m_hint;
    m_hint->installEventFilter(this);
    connect(m_hint, &QObject::destroyed, this, [this] { m_hintObject = nullptr; });
    return m_hint;
}

bool TrayFallback::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as objects: the hint's last hide comes while it is being
    // destroyed, no longer a NoTrayHint.
    if (watched != m_hintObject)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show)
        m_trayCheck.start();
    else if (event->type() == QEvent::Hide)
        m_trayCheck.stop();
    // The base filter returns false, so the hint still handles its own events.
    return QObject::eventFilter(watched, event);
}

// Runs at each tick of m_trayCheck. Only the hint goes; the window around it is left as it is.
void TrayFallback::checkTray()
{
    if (m_hint && !m_item.isInTray())
        return;
    qCInfo(lcTray) << "A tray shows the icon now.";
    removeHint();
}

void TrayFallback::removeHint()
{
    m_trayCheck.stop();
    // Deleted later, not at once, because this also runs inside the hint's own dismissed signal.
    // Clearing m_hint right away keeps extension answers from reaching a hint that is on its way
    // out.
    if (m_hint)
        m_hint->deleteLater();
    m_hint = nullptr;
}
