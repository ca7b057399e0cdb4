// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The bar across the top of the note's window on a desktop that shows no
// tray icons: where Scrivlet is, how to open it again, and on GNOME how to
// get the icon (with a button that turns the shell's extension on).
class NoTrayHint final : public QFrame
{
    Q_OBJECT

public:
    explicit NoTrayHint(bool onGnome, QWidget *parent = nullptr);

    // Offers the button that turns uuid on; the text says it is installed.
    void offerExtension(const QString &uuid);
    // Says why turning the extension on did not work.
    void showProblem(const QString &text);

signals:
    void dismissed();
    void enableExtensionRequested(const QString &uuid);

private:
    void say(const QString &text);

    QLabel *m_text;
    QPushButton *m_enable;
    QPushButton *m_dismiss;
    QString m_uuid;
    bool m_onGnome;
};
