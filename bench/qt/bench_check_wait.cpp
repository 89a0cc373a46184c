// The user-interface thread during a check against a print server that takes
// 2.5 s over every answer: the longest stretch in which it handled no event,
// as a timer every 5 ms sees it (a stand-in for the user's clicks, painting
// and a later start's request). The program's printer service runs each call
// on its worker; for comparison the same check with the calls on the
// interface thread itself. The server is a private cupsd with the delay added
// in front of each call. Prints figures; needs root (private cupsd).
//   bench_check_wait [ROUNDS] [DELAY_MS]

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BackgroundPrinterService.h"
#include "CupsPrinterService.h"
#include "Fakes.h"
#include "LinuxTestKit.h"
#include "Program.h"

namespace fs = std::filesystem;
using namespace tessary;

namespace {

// The print server as a slow one looks from the program: every answer late.
class SlowServer final : public IPrinterService {
 public:
  SlowServer(std::shared_ptr<IPrinterService> server, std::chrono::milliseconds delay)
      : server_(std::move(server)), delay_(delay) {}
  std::vector<std::string> ListPrinters() override {
    std::this_thread::sleep_for(delay_);
    return server_->ListPrinters();
  }
  std::optional<std::string> DefaultPrinter() override {
    std::this_thread::sleep_for(delay_);
    return server_->DefaultPrinter();
  }
  void SetDefaultPrinter(const std::string& name) override {
    std::this_thread::sleep_for(delay_);
    server_->SetDefaultPrinter(name);
  }

 private:
  std::shared_ptr<IPrinterService> server_;
  std::chrono::milliseconds delay_;
};

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

struct Figures {
  double checkMs = 0;
  double longestGapMs = 0;
  bool switched = false;
};

// The longest stretch without events while `work` runs from the event loop.
template <class Work>
Figures Probe(Work work) {
  Figures f;
  QElapsedTimer sinceEvent;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    f.longestGapMs = std::max(f.longestGapMs, Ms(sinceEvent));
    sinceEvent.restart();
  });
  QTimer::singleShot(0, [&] {
    QElapsedTimer clock;
    clock.start();
    sinceEvent.start();
    probe.start(5);
    work();
    f.longestGapMs = std::max(f.longestGapMs, Ms(sinceEvent));
    f.checkMs = Ms(clock);
    probe.stop();
    QCoreApplication::exit(0);
  });
  QApplication::exec();
  return f;
}

// One forced check that asks for the default, the list and the switch.
Figures CheckOnce(qt::Program& program, IPrinterService& server) {
  server.SetDefaultPrinter("HomeInkjet");
  program.Form().Printer.ResetPrinterIndex();
  Figures f = Probe([&] { program.Tray().ForcedNetworkCheck1->trigger(); });
  f.switched = server.DefaultPrinter() == "WorkLaser";
  return f;
}

// The same stretch of time with nothing to do: what the machine's own
// scheduling costs the probe.
Figures IdleOnce(std::chrono::milliseconds length) {
  return Probe([length] {
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
  });
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::chrono::milliseconds delay(argc > 2 ? std::atoi(argv[2]) : 2500);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No desktop's tray or notifications take part.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessary-bench-bus");
  if (const std::string why = testkit::CupsUnavailableReason(); !why.empty()) {
    std::fprintf(stderr, "bench_check_wait: %s\n", why.c_str());
    return 1;
  }
  testkit::TempDir dir("bench-check-wait");
  testkit::CupsDaemon cups;
  cups.Start();
  cups.AddPrinter("HomeInkjet");
  cups.AddPrinter("WorkLaser");
  cups.SetServerDefault("HomeInkjet");
  std::ofstream(dir.Path() / "Tessary.ini", std::ios::binary)
      << "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n[Home]\nIPMask=\nPrinterName=\n"
         "[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=60\n";

  QApplication app(argc, argv);
  // The offscreen platform's notes on what it cannot do are not figures.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  fake::InterfaceSource interfaces;
  interfaces.entries = {{{192, 0, 2, 10}, {255, 255, 255, 0}, {192, 0, 2, 255}, kIfUp | kIfBroadcast}};
  auto real = std::make_shared<CupsPrinterService>();
  auto slow = std::make_shared<SlowServer>(real, delay);
  const qt::Program::Options options{{}, (dir.Path() / "Tessary").string(), nullptr, 600000, {}};

  std::printf("check against a server %lld ms slow per answer (default, list, switch), %d rounds\n",
              static_cast<long long>(delay.count()), rounds);
  const auto run = [&](const char* what, IPrinterService& service, int n) {
    qt::Program program(interfaces, service, options);
    std::vector<double> gaps, checks;
    bool allSwitched = true;
    for (int i = 0; i < n; ++i) {
      const Figures f = CheckOnce(program, *real);
      gaps.push_back(f.longestGapMs);
      checks.push_back(f.checkMs);
      allSwitched = allSwitched && f.switched;
    }
    std::printf("  %s\n    longest stretch without events: median %.1f ms, worst %.1f ms (",
                what, Median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    for (std::size_t i = 0; i < gaps.size(); ++i) std::printf("%s%.1f", i ? ", " : "", gaps[i]);
    std::printf(" ms); check %.0f ms%s\n", Median(checks), allSwitched ? "" : " (DID NOT SWITCH)");
  };
  {
    std::vector<double> idle;
    for (int i = 0; i < rounds; ++i) idle.push_back(IdleOnce(3 * delay).longestGapMs);
    std::printf("  idle, no check (the machine's own noise)\n    longest stretch without events: "
                "median %.1f ms, worst %.1f ms\n",
                Median(idle), *std::max_element(idle.begin(), idle.end()));
  }
  {
    qt::BackgroundPrinterService background(slow);
    run("calls on the worker (the program):", background, rounds);
  }
  run("calls on the interface thread (before):", *slow, 1);
  return 0;
}
