#pragma once
// The switching notice: a borderless strip that stays above all other
// windows while the default printer is changed, with a printer picture and
// the notice text.

#include <QPixmap>
#include <QWidget>
#include <memory>
#include <string>

#include "Services.h"

namespace tessary::qt {

class PrinterFormWindow final : public QWidget {
 public:
  PrinterFormWindow();

  // The caption of the panel that fills the window.
  [[nodiscard]] const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // Shows the strip, centred on the screen the first time, without taking
  // the keyboard focus.
  void ShowNotice();
  // Shown, but the window system has not shown a frame of it yet.
  [[nodiscard]] bool AwaitingFrame() const { return awaitingFrame_; }

  // The picture with its background colour made transparent.
  [[nodiscard]] const QPixmap& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString caption_ = QStringLiteral("PrinterPanel");
  QPixmap image_;
  bool placed_ = false;
  bool awaitingFrame_ = false;
  bool frameAsked_ = false;
};

// The core's notice window; the window itself is made at its first use.
class NoticeWindow final : public INoticeWindow {
 public:
  [[nodiscard]] PrinterFormWindow& Window();

  void SetCaption(const std::string& caption) override;
  void Show() override;
  void Hide() override;

 private:
  std::unique_ptr<PrinterFormWindow> window_;
};

}  // namespace tessary::qt
