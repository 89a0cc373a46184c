// Network notices on the Qt event loop, and the program checking after them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "Fakes.h"
#include "NetworkWatch.h"
#include "Program.h"

namespace tessary::qt {
namespace {

namespace fs = std::filesystem;

// A pipe standing in for the kernel's socket: "c" is a change notice,
// anything else a notice of something the program does not look at.
class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  [[nodiscard]] int ReadEnd() const { return fds_[0]; }
  void Send(const std::string& bytes) const {
    if (write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write");
  }
  // Reads all that waits; counts the reads.
  bool Drain() {
    ++drains;
    bool change = false;
    char buffer[64];
    for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;)
      change = change || std::string(buffer, static_cast<std::size_t>(n)).find('c') != std::string::npos;
    return change;
  }
  int drains = 0;

 private:
  int fds_[2];
};

TEST(NetworkWatch, TheLoopDrainsAndTellsOnlyOfChanges) {
  Pipe pipe;
  NetworkWatch watch(pipe.ReadEnd(), [&] { return pipe.Drain(); });
  int changes = 0;

  pipe.Send("c");  // no handler yet: the notice waits
  QTest::qWait(50);
  EXPECT_EQ(pipe.drains, 0);

  watch.SetChangeHandler([&] { ++changes; });
  pipe.Send("c");  // two notices waiting: one drain, one change
  ASSERT_TRUE(QTest::qWaitFor([&] { return pipe.drains > 0; }, 2000));
  QTest::qWait(20);
  EXPECT_EQ(pipe.drains, 1);
  EXPECT_EQ(changes, 1);

  pipe.Send("r");  // woken, drained, nothing to tell
  ASSERT_TRUE(QTest::qWaitFor([&] { return pipe.drains > 1; }, 2000));
  QTest::qWait(20);
  EXPECT_EQ(pipe.drains, 2);
  EXPECT_EQ(changes, 1);

  watch.SetChangeHandler({});
  pipe.Send("c");
  QTest::qWait(50);
  EXPECT_EQ(pipe.drains, 2);

  NetworkWatch none(-1, [] { return true; });  // no socket: no notices, no failure
  none.SetChangeHandler([&] { ++changes; });
}

// The program's settled check on Qt's timers: a notice, the settling time,
// then one check that switches to the printer of the new network.
TEST(NetworkWatch, TheProgramChecksOnceTheNetworkSettles) {
  const fs::path dir = fs::temp_directory_path() / ("tessary-qt-netwatch-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "Tessary.ini")
      << "[Work]\nIPMask=192.0.2.\nPrinterName=Lab\n[Settings]\nBalloonNotify=1\nCheckInterval=3600\n";
  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office", "Lab"};
  printers.defaultPrinter = "Office";
  Pipe pipe;
  NetworkWatch watch(pipe.ReadEnd(), [&] { return pipe.Drain(); });
  {
    Program program(interfaces, printers, {{}, (dir / "Tessary").string()});
    // A change before the program watches waits for it.
    interfaces.entries = {{{192, 0, 2, 10}, {255, 255, 255, 0}, {192, 0, 2, 255}, kIfUp | kIfBroadcast}};
    pipe.Send("c");
    program.WatchNetwork(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pipe.drains > 0; }, 2000));
    pipe.Send("c");  // the burst's second notice restarts the settling time
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printers.setCalls.empty(); }, 5000));
    QTest::qWait(1500);
    EXPECT_EQ(printers.setCalls, std::vector<std::string>{"Lab"});
    EXPECT_EQ(program.Form().PrinterLabel.Caption(), "Lab");
  }
  // The program is gone and took back its handler: a notice now does nothing.
  pipe.Send("c");
  QTest::qWait(50);
  EXPECT_EQ(printers.setCalls.size(), 1u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tessary::qt
