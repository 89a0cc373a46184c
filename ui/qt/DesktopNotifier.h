#pragma once
// Announcements as desktop notifications (org.freedesktop.Notifications):
// what a balloon is on desktops whose tray is a StatusNotifierItem host, or
// that have no tray at all.

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>
#include <optional>

#include "Services.h"

namespace tessary::qt {

class DesktopNotifier {
 public:
  // Starts following, without waiting, whether a notification server runs
  // or the bus can start one.
  DesktopNotifier(QDBusConnection bus, QIcon icon);
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Sends the notification without waiting for the server; a notification
  // of ours still shown is replaced. False when there is no session bus, or
  // when the bus has said that no notification server runs and none can be
  // started.
  bool Show(const QString& title, const QString& text, BalloonIcon icon, int timeoutMs);

 private:
  void AskWhetherStartable();
  [[nodiscard]] bool ServerPresent() const;
  struct Pending {
    QString title;
    QString text;
    BalloonIcon icon;
    int timeoutMs;
  };
  void Send();

  QDBusConnection bus_;
  QIcon icon_;
  uint lastId_ = 0;
  int markup_ = -1;  // whether the server reads markup in the body; -1 not known yet
  bool asking_ = false;
  std::optional<Pending> pending_;  // waits for the answer about markup
  std::optional<bool> running_;     // what the bus said; unknown until it answers
  std::optional<bool> startable_;
  QObject replies_;  // owns the calls under way; they end with the notifier
};

}  // namespace tessary::qt
