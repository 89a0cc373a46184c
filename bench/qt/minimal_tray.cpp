// The yardstick for Tessary's start-up: a Qt tray icon with a menu, nothing else.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TrayMinimal"));
  QApplication::setQuitOnLastWindowClosed(false);
  QMenu menu;
  menu.addAction(QStringLiteral("Settings"));
  menu.addAction(QStringLiteral("Forced Network Check"));
  menu.addSeparator();
  QObject::connect(menu.addAction(QStringLiteral("Exit")), &QAction::triggered, &app,
                   &QApplication::quit);
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::darkCyan);
  QSystemTrayIcon icon{QIcon(pixmap)};
  icon.setContextMenu(&menu);
  icon.show();
  return QApplication::exec();
}
