// SPDX-License-Identifier: GPL-3.0-or-later
// The floor: the least any Qt tray notepad must pay. A tray icon that on a
// click shows or hides a frameless window holding a QPlainTextEdit.
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setPen(QPen(Qt::white, 2));
        for (int i = 0; i < 4; ++i)
            painter.drawLine(3, 5 + i * 4, 18 - i * 3, 5 + i * 4);
    }
    QSystemTrayIcon tray{QIcon(pixmap)};
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(QStringLiteral("Floor Note"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *editor = new QPlainTextEdit(&window);
    layout->addWidget(editor);
    window.setFixedSize(400, 300);
    // With a note file, every showing reads the note and every hiding writes
    // it back: the work any notepad does for a stored note, done plainly.
    const QString noteFile = qEnvironmentVariable("FLOOR_NOTE_FILE");
    auto hide = [&] {
        window.hide();
        QFile file(noteFile);
        if (!noteFile.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(editor->toPlainText().toUtf8());
        editor->clear();
    };
    QObject::connect(&tray, &QSystemTrayIcon::activated, [&](QSystemTrayIcon::ActivationReason r) {
        if (r != QSystemTrayIcon::Trigger && r != QSystemTrayIcon::DoubleClick)
            return;
        if (window.isVisible()) {
            hide();
            return;
        }
        QFile file(noteFile);
        if (!noteFile.isEmpty() && file.open(QIODevice::ReadOnly))
            editor->setPlainText(QString::fromUtf8(file.readAll()));
        const QRect icon = tray.geometry();
        window.move(icon.isValid() ? QPoint(icon.center().x() - 200, icon.bottom() + 2)
                                   : QCursor::pos());
        window.show();
        window.activateWindow();
    });
    tray.show();
    return app.exec();
}
