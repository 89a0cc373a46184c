// A soak of the switch's notification: thousands of switches back and forth
// between the "Work" and the "Home" printer, each announced by the balloon
// (XEmbed tray) or by the notice window, on a virtual desktop (Xvfb, trayer).
// Prints the resident size after 1,000 and after 10,000 switches for each
// kind; after the first 1,000 it should stay flat.
//   bench_soak [SWITCHES]
// Each kind runs in a process of its own (this program, started again with
// --kind), so one kind's memory does not colour the other's figures.

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Fakes.h"
#include "LinuxTestKit.h"
#include "Program.h"
#include "XDesk.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tessary;

namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Large blocks are mapped apart from the arenas and counted apart.
long HeapInUseKiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// One kind's soak, in this process, on the desktop the parent set up.
int Soak(const std::string& kind, int switches, int argc, char** argv) {
  QApplication application(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("tessary-soak-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "Tessary.ini")
      << "[Work]\nIPMask=IP=192.0.2.10,\nPrinterName=Office\n"
         "[Home]\nIPMask=IP=198.51.100.10,\nPrinterName=Home Laser\n"
         "[Settings]\nExitOnSwitch=0\nBalloonNotify="
      << (kind == "balloon" ? 1 : 0) << "\nCheckInterval=60\n";

  const InterfaceEntry work{{192, 0, 2, 10}, {255, 255, 255, 0}, {192, 0, 2, 255}, kIfUp | kIfBroadcast};
  const InterfaceEntry home{{198, 51, 100, 10}, {255, 255, 255, 0}, {198, 51, 100, 255}, kIfUp | kIfBroadcast};
  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office", "Home Laser"};
  printers.defaultPrinter = "Home Laser";
  interfaces.entries = {home};

  int code = 0;
  {
    qt::Program program(interfaces, printers, {{}, (dir / "Tessary").string()});
    // One switch per turn of the message loop, as fast ticks would give.
    int done = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      interfaces.entries = {done % 2 == 0 ? work : home};
      // The fake's record of switches is emptied each time, or its growth
      // (a string per switch) would be the soak's own.
      printers.setCalls.clear();
      program.Tray().ForcedNetworkCheck1->trigger();
      if (printers.setCalls.size() != 1) {
        std::printf("%-8s switch %d did not happen\n", kind.c_str(), done + 1);
        code = 1;
        QCoreApplication::exit(1);
        return;
      }
      ++done;
      if (done == 1000 || done == switches || (done % 2500 == 0 && done < switches))
        std::printf("%-8s after %6d switches: resident %6ld KiB, heap in use %6ld KiB\n",
                    kind.c_str(), done, ResidentKiB(), HeapInUseKiB());
      std::fflush(stdout);
      if (done == switches) QCoreApplication::exit(0);
    });
    tick.start();
    QApplication::exec();
  }
  fs::remove_all(dir);
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 3 && std::string(argv[1]) == "--kind")
    return Soak(argv[2], argc >= 4 ? std::atoi(argv[3]) : 10000, 1, argv);

  const std::string reason = desk::DeskUnavailableReason();
  if (!reason.empty()) {
    std::cout << "skipped: " << reason << "\n";
    return 0;
  }
  const std::string switches = argc > 1 ? argv[1] : "10000";
  testkit::TempDir dir("bench-soak");
  desk::VirtualDesk desk(dir.Path());
  int code = 0;
  for (const char* kind : {"balloon", "notice"}) {
    const fs::path log = dir.Path() / (std::string(kind) + ".log");
    const auto t0 = std::chrono::steady_clock::now();
    desk::Child child({"env", "QT_QPA_PLATFORM=xcb", fs::read_symlink("/proc/self/exe").string(),
                       "--kind", kind, switches},
                      log);
    const auto status = child.Wait(30min);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::cout << text.str();
    std::printf("%-8s %s switches in %.1f s\n", kind, switches.c_str(), seconds);
    if (!status || *status != 0) code = 1;
  }
  return code;
}
