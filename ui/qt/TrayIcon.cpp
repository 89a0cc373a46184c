#include "TrayIcon.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QResource>

#include "Trace.h"

namespace tessary::qt {

namespace {
constexpr int kBalloonTextMax = 255;
constexpr int kBalloonTitleMax = 63;

QSystemTrayIcon::MessageIcon ToMessageIcon(BalloonIcon icon) {
  switch (icon) {
    case BalloonIcon::Info:
      return QSystemTrayIcon::Information;
    case BalloonIcon::Warning:
      return QSystemTrayIcon::Warning;
    case BalloonIcon::Error:
      return QSystemTrayIcon::Critical;
    case BalloonIcon::None:
      break;
  }
  return QSystemTrayIcon::NoIcon;
}
}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48}) {
    // Raw pixels: decoding PNG would load every image format plugin at start-up.
    const QByteArray pixels =
        QResource(QStringLiteral(":/tessary/tessary-%1.rgba").arg(size)).uncompressedData();
    if (pixels.size() != static_cast<qsizetype>(size) * size * 4) continue;
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size, size * 4,
                       QImage::Format_RGBA8888);
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QString TrayTip(const std::string& hint) {
  QString tip = QString::fromStdString(hint);
  tip.replace(QLatin1String("\n\r"), QLatin1String("\n"))
      .replace(QLatin1String("\r\n"), QLatin1String("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return tip;
}

TrayIcon::TrayIcon()
    : Settings1(menu_.addAction(QStringLiteral("Settings"))),
      ForcedNetworkCheck1(menu_.addAction(QStringLiteral("Forced Network Check"))),
      N1(menu_.addSeparator()),
      Exit1(menu_.addAction(QStringLiteral("Exit"))) {
  // No pixmap cache. Qt makes each balloon anew, with a palette and icons of
  // its own, and its style and icons cache their pixmaps under keys made
  // from those: never used again, they fill the cache (10 MB) a balloon at a
  // time, and the keys of what it drops are freed only now and then. What
  // the program itself draws is little and quickly drawn again.
  QPixmapCache::setCacheLimit(0);
  icon_.setIcon(ProgramIcon());
  icon_.setToolTip(QStringLiteral("Tessary"));
  icon_.setContextMenu(&menu_);
  // The right button opens the menu through the context menu; the left one
  // opens the same menu at the cursor. A double click does nothing.
  QObject::connect(&icon_, &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
                   });
}

void TrayIcon::Show() { icon_.show(); }

void TrayIcon::SetHint(const std::string& hint) {
  icon_.setToolTip(TrayTip(hint));
  Trace("tray tip", icon_.toolTip());
}

bool TrayIcon::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                           int timeoutSeconds) {
  const QString t = QString::fromStdString(title).left(kBalloonTitleMax);
  const QString m = QString::fromStdString(text).left(kBalloonTextMax);
  icon_.showMessage(t, m, ToMessageIcon(icon), timeoutSeconds * 1000);
  Trace("balloon", t + QLatin1String(": ") + m);
  return QSystemTrayIcon::supportsMessages();
}

}  // namespace tessary::qt
