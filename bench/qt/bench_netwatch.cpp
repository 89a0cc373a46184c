// Time from an address change to the new default printer. Tessary runs in a
// network namespace with a private cupsd and an interval of an hour; each
// round moves the veth link from one network to the other with one
// `ip -batch` and waits for the user's default printer (the lpoptions file
// Tessary writes) to name the other profile's printer. The settling time is
// included. Prints figures; needs root.
//   bench_netwatch TESSARY [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LinuxTestKit.h"
#include "XDesk.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tessary;

namespace {

using testkit::ReadFile;

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::cerr << "usage: bench_netwatch TESSARY [ROUNDS]\n";
    return 2;
  }
  const std::string reason = testkit::CupsUnavailableReason() + testkit::NetnsUnavailableReason() +
                             desk::DeskUnavailableReason();
  if (!reason.empty()) {
    std::cout << "skipped: " << reason << "\n";
    return 0;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  testkit::TempDir dir("bench-netwatch");
  testkit::CupsDaemon cups;
  cups.Start();
  cups.AddPrinter("HomeInkjet");
  cups.AddPrinter("WorkLaser");
  cups.SetServerDefault("HomeInkjet");
  desk::VirtualDesk desk(dir.Path());
  testkit::NetNamespace ns;
  const std::string link = ns.AddVethPair();

  const fs::path app = dir.Path() / "app";
  fs::create_directories(app);
  fs::copy_file(argv[1], app / "Tessary");
  std::ofstream(app / "Tessary.ini")
      << "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n[Home]\nIPMask=198.51.100.\n"
         "PrinterName=HomeInkjet\n[Settings]\nExitOnSwitch=0\nBalloonNotify=1\nCheckInterval=3600\n";
  const fs::path trace = dir.Path() / "trace.log";
  desk::Child tessary({"ip", "netns", "exec", ns.Name(), "env", "TESSARY_TRACE=1", "QT_QPA_PLATFORM=xcb",
                       (app / "Tessary").string()},
                      trace);
  if (!desk::WaitUntil(20s, [&] { return ReadFile(trace).find("start-up: done\n") != std::string::npos; })) {
    std::cerr << "Tessary did not start\n" << ReadFile(trace);
    return 1;
  }

  const std::string work = "192.0.2.10/24", home = "198.51.100.10/24";
  std::vector<double> ms;
  std::string current;
  for (int i = 0; i < 2 * rounds; ++i) {
    const bool toWork = i % 2 == 0;
    const std::string& next = toWork ? work : home;
    const std::string printer = toWork ? "WorkLaser" : "HomeInkjet";
    std::vector<std::string> batch;
    if (!current.empty()) batch.push_back("addr del " + current + " dev " + link);
    batch.push_back("addr add " + next + " brd + dev " + link);
    const auto start = std::chrono::steady_clock::now();
    ns.IpBatch(batch);
    const bool changed = desk::WaitUntil(10s, [&] {
      return ReadFile(cups.UserOptions()).find("Default " + printer + "\n") != std::string::npos;
    });
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!changed) {
      std::cerr << printer << " did not become the default\n" << ReadFile(trace);
      return 1;
    }
    ms.push_back(elapsed);
    current = next;
    std::this_thread::sleep_for(300ms);
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                          : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
  std::printf("%zu network changes (settling time 1000 ms included)\n", ms.size());
  std::printf("address change to new default printer: median %.0f ms, min %.0f ms, max %.0f ms "
              "(target < 1500 ms)\n",
              median, sorted.front(), sorted.back());
  return 0;
}
