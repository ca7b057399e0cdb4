// The floor: the least any Qt tray notepad must pay. A tray icon that on a
// click shows or hides a frameless window holding a QPlainTextEdit.
#include <QApplication>
#include <QCursor>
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
    // A note of this many bytes, for the memory figure with a big note open.
    const int bytes = qEnvironmentVariableIntValue("FLOOR_TEXT_BYTES");
    if (bytes > 0)
        editor->setPlainText((QString(79, u'x') + u'\n').repeated(bytes / 80));
    QObject::connect(&tray, &QSystemTrayIcon::activated, [&](QSystemTrayIcon::ActivationReason r) {
        if (r != QSystemTrayIcon::Trigger && r != QSystemTrayIcon::DoubleClick)
            return;
        if (window.isVisible()) {
            window.hide();
            return;
        }
        const QRect icon = tray.geometry();
        window.move(icon.isValid() ? QPoint(icon.center().x() - 200, icon.bottom() + 2)
                                   : QCursor::pos());
        window.show();
        window.activateWindow();
    });
    tray.show();
    return app.exec();
}
