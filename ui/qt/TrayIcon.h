#pragma once
// The tray icon: the program's icon, its tip and balloon, and the tray menu
// that either mouse button opens.

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "Services.h"

namespace tessary::qt {

// The program's icon (a printer with a network mark) at 16, 32 and 48 px.
[[nodiscard]] QIcon ProgramIcon();

// The tip as the desktop shows it: the core's "\n\r" (and any lone CR) reads
// as one line break, since tray tips cannot show a carriage return.
[[nodiscard]] QString TrayTip(const std::string& hint);

class TrayIcon final : public ITrayIcon {
  // First, so the menu exists when the items below are made.
  QMenu menu_;
  QSystemTrayIcon icon_;

 public:
  TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Adds the icon to the tray.
  void Show();

  void SetHint(const std::string& hint) override;
  bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                   int timeoutSeconds) override;

  [[nodiscard]] QSystemTrayIcon& Icon() { return icon_; }
  [[nodiscard]] QMenu& PopupMenu() { return menu_; }

  // The tray menu's items, top to bottom: "Settings", "Forced Network
  // Check", a separator, "Exit". No default item, no shortcuts.
  QAction* const Settings1;
  QAction* const ForcedNetworkCheck1;
  QAction* const N1;
  QAction* const Exit1;
};

}  // namespace tessary::qt
