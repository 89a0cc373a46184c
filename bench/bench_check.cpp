// One network check (TimerTimer) over 256 interface lines and 1,000 printers.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "Fakes.h"
#include "main.h"

namespace tessary {
namespace {

// Keeps its default whatever is set, so every iteration of the switching
// case switches again; records nothing, so memory stays flat.
class FixedPrinters : public IPrinterService {
 public:
  std::vector<std::string> printers;
  std::string defaultPrinter;
  std::vector<std::string> ListPrinters() override { return printers; }
  std::optional<std::string> DefaultPrinter() override { return defaultPrinter; }
  void SetDefaultPrinter(const std::string& name) override { benchmark::DoNotOptimize(name); }
};

class QuietTray : public ITrayIcon {
 public:
  void SetHint(const std::string& hint) override { benchmark::DoNotOptimize(hint); }
  bool ShowBalloon(const std::string&, const std::string&, BalloonIcon, int) override {
    return true;
  }
};

class QuietApp : public fake::Application {
 public:
  void SetBusyCursor(bool) override {}
};

struct Setup {
  fake::InterfaceSource interfaces;
  FixedPrinters printers;
  QuietTray tray;
  fake::NoticeWindow notice;
  fake::TimerBackend timer;
  QuietApp app;
  std::filesystem::path dir;
  std::unique_ptr<TMainForm> form;

  Setup(const std::string& workMask, const std::string& workPrinter) {
    for (int i = 0; i < 256; ++i) {
      const auto host = static_cast<std::uint8_t>(i);
      interfaces.entries.push_back(
          {{10, 1, 0, host}, {255, 255, 255, 0}, {10, 1, 0, 255}, kIfUp | kIfBroadcast});
    }
    for (int i = 0; i < 1000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Printer %04d", i);
      printers.printers.emplace_back(name);
    }
    printers.defaultPrinter = "Printer 0999";  // the lookups scan the whole list

    dir = std::filesystem::temp_directory_path() /
          ("tessary-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Tessary.ini", std::ios::binary)
        << "[Work]\r\nIPMask=" << workMask << "\r\nPrinterName=" << workPrinter
        << "\r\n[Home]\r\nIPMask=198.51.100.\r\nPrinterName=Printer 0001\r\n"
        << "[Settings]\r\nBalloonNotify=0\r\n";
    app.executablePath = (dir / "Tessary").string();
    form = std::make_unique<TMainForm>(
        TMainForm::Services{interfaces, printers, tray, notice, timer, app, {}});
    form->FormCreate();  // the checks themselves write nothing
  }
  ~Setup() {
    form.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Setup(const Setup&) = delete;
  Setup& operator=(const Setup&) = delete;
};

void Run(benchmark::State& state, const std::string& workMask, const std::string& workPrinter) {
  Setup s(workMask, workPrinter);
  for (auto _ : state) {
    s.form->TimerTimer();
    benchmark::ClobberMemory();
  }
  if (!s.form->Timer.Enabled() || !s.app.errors.empty()) state.SkipWithError("check failed");
}

void BM_TimerTimer_NoMatch(benchmark::State& state) { Run(state, "203.0.113.", "Printer 0500"); }
void BM_TimerTimer_FirstLineAlreadyDefault(benchmark::State& state) {
  Run(state, "IP=10.1.0.0,", "printer 0999");
}
void BM_TimerTimer_EveryLineAlreadyDefault(benchmark::State& state) {
  Run(state, "Interface UP", "printer 0999");
}
void BM_TimerTimer_LastLineSwitches(benchmark::State& state) {
  Run(state, "IP=10.1.0.255,", "Printer 0500");
}

BENCHMARK(BM_TimerTimer_NoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimerTimer_FirstLineAlreadyDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimerTimer_EveryLineAlreadyDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimerTimer_LastLineSwitches)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessary
