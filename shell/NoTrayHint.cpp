// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/NoTrayHint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shows a bar explaining why there is no tray icon and, on request, offers to turn on the GNOME
// extension that would show it. The bar switches nothing on itself: offerExtension reveals the
// button, a click emits enableExtensionRequested with the stored uuid, and the receiver reports a
// failure through showProblem. All text passes through say, which keeps label and buttons in step.
QString hintText(bool onGnome, bool extensionInstalled)
{
    // The note's window has no ⋯ button: Settings are its Ctrl+, (or F10's menu).
    QString text = NoTrayHint::tr("This desktop shows no tray icons, so Scrivlet has no icon. "
                                  "Open the note from the application menu (Scrivlet), or give "
                                  "it a keyboard shortcut in Settings (Ctrl+,).");
    // Off GNOME extensionInstalled has no effect: the general text is all there is.
    if (!onGnome)
        return text;
    if (extensionInstalled)
        return text + u' ' +
               NoTrayHint::tr("GNOME shows the icon with its AppIndicator extension, which is "
                              "installed but turned off.");
    return text + u' ' +
           NoTrayHint::tr("GNOME shows the icon with the AppIndicator extension: install "
                          "gnome-shell-extension-appindicator, then log out and in.");
}
} // namespace

NoTrayHint::NoTrayHint(bool onGnome, QWidget *parent)
    : QFrame(parent)
    , m_text(new QLabel(this))
    , m_enable(new QPushButton(tr("&Turn On the Extension"), this))
    , m_dismiss(new QPushButton(tr("&Dismiss"), this))
    , m_onGnome(onGnome)
{
    setObjectName(QStringLiteral("noTrayHint"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    m_text->setObjectName(QStringLiteral("noTrayHintText"));
    m_text->setWordWrap(true);
    m_text->setForegroundRole(QPalette::ToolTipText);
    m_enable->setObjectName(QStringLiteral("enableTrayExtension"));
    // Hidden until offerExtension supplies a uuid, since a click would have nothing to name before
    // that.
    m_enable->hide();
    m_dismiss->setObjectName(QStringLiteral("dismissNoTrayHint"));
    say(hintText(m_onGnome, false));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_enable);
    buttons->addWidget(m_dismiss);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(m_text);
    layout->addLayout(buttons);

    connect(m_dismiss, &QPushButton::clicked, this, &NoTrayHint::dismissed);
    connect(m_enable, &QPushButton::clicked, this, [this] {
        // Disabled while a request is under way, so a second click cannot send another;
        // showProblem and offerExtension enable it again.
        m_enable->setEnabled(false);
        emit enableExtensionRequested(m_uuid);
    });
    setAccessibleName(tr("No tray icons on this desktop"));
}

void NoTrayHint::offerExtension(const QString &uuid)
{
    m_uuid = uuid;
    say(hintText(m_onGnome, true));
    m_enable->setEnabled(true);
    m_enable->show();
}

void NoTrayHint::showProblem(const QString &text)
{
    m_enable->setEnabled(true);
    // A non-empty uuid stands for "installed", so after an offer the text keeps saying that the
    // extension is turned off, with the problem on a line below.
    say(hintText(m_onGnome, !m_uuid.isEmpty()) + u'\n' +
        tr("Turning the extension on did not work: %1").arg(text));
}

void NoTrayHint::say(const QString &text)
{
    m_text->setText(text);
    // A screen reader follows the focus to the buttons and never reads the
    // bar's text: they carry it as their description.
    m_dismiss->setAccessibleDescription(text);
    m_enable->setAccessibleDescription(text);
}
