#include <gtest/gtest.h>

#include "Fakes.h"
#include "main.h"

namespace tessary {
namespace {

TEST(Smoke, StartsWithoutSettingsFile) {
  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office", "Home Laser"};
  printers.defaultPrinter = "Office";
  fake::TrayIcon tray;
  fake::NoticeWindow notice;
  fake::TimerBackend timer;
  fake::Application app;
  app.executablePath = "/nonexistent-tessary-dir/Tessary";
  TMainForm form({interfaces, printers, tray, notice, timer, app, {}});
  form.FormCreate();
  EXPECT_EQ(form.PrinterLabel.Caption(), "Office");
  EXPECT_TRUE(form.Timer.Enabled());
  EXPECT_EQ(timer.interval, 60000u);
  EXPECT_TRUE(app.errors.empty());
}

}  // namespace
}  // namespace tessary
