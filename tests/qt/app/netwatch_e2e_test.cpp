// The real Tessary executable checking at once when the network changes: it
// runs in a network namespace of the test's own, with a private cupsd and an
// interval of an hour, so only a network notice can make it check in time.
// What it does is read from CUPS's default printer and its trace.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "LinuxTestKit.h"
#include "RealParts.h"
#include "XDesk.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testkit::ReadFile;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class NetworkChangeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TESSARY_NEED_REAL_PARTS(testkit::CupsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(testkit::NetnsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(desk::DeskUnavailableReason());
    dir_.emplace("qt-netwatch");
    cups_.emplace();
    cups_->Start();
    cups_->AddPrinter("HomeInkjet");
    cups_->AddPrinter("WorkLaser");
    cups_->SetServerDefault("HomeInkjet");
    desk_.emplace(dir_->Path());
    ns_.emplace();
    link_ = ns_->AddVethPair();
    const fs::path app = dir_->Path() / "app";
    fs::create_directories(app);
    fs::copy_file(TESSARY_EXECUTABLE, app / "Tessary");
    std::ofstream(app / "Tessary.ini", std::ios::binary)
        << "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n"
           "[Home]\nIPMask=198.51.100.\nPrinterName=HomeInkjet\n"
           "[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=3600\n";
    tessary_.emplace(std::vector<std::string>{"ip", "netns", "exec", ns_->Name(), "env",
                                              "TESSARY_TRACE=1", "QT_QPA_PLATFORM=xcb",
                                              (app / "Tessary").string()},
                     dir_->Path() / "trace.log");
    ASSERT_TRUE(desk::WaitUntil(20s, [&] { return Count(Trace(), "start-up: done\n") == 1; }))
        << "Tessary did not start";
  }

  void TearDown() override {
    tessary_.reset();
    ns_.reset();
    desk_.reset();
    cups_.reset();
    if (HasFailure() && dir_) std::cerr << "--- trace\n" << Trace();
    dir_.reset();
  }

  [[nodiscard]] std::string Trace() const { return ReadFile(dir_->Path() / "trace.log"); }
  [[nodiscard]] int Switches() const { return Count(Trace(), "notice: Switching to printer "); }
  [[nodiscard]] static bool DefaultIs(const std::string& printer) {
    return testkit::RunTool({"lpstat", "-d"}).out.find(": " + printer + "\n") != std::string::npos;
  }

  // Changes the namespace's addresses and waits for `printer` to become the
  // default; the seconds it took, or a failure after a generous bound.
  double ChangeAndWaitFor(const std::vector<std::string>& change, const std::string& printer) {
    const auto start = std::chrono::steady_clock::now();
    ns_->IpBatch(change);
    EXPECT_TRUE(desk::WaitUntil(3s, [&] { return DefaultIs(printer); }))
        << printer << " did not become the default within 3 s";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s the default after %.2f s\n", printer.c_str(), seconds);
    return seconds;
  }

  std::optional<testkit::TempDir> dir_;
  std::optional<testkit::CupsDaemon> cups_;
  std::optional<desk::VirtualDesk> desk_;
  std::optional<testkit::NetNamespace> ns_;
  std::optional<desk::Child> tessary_;
  std::string link_;
};

TEST_F(NetworkChangeEndToEnd, AnAddressSwitchesAtOnceWhatTheReportDoesNotShowDoesNot) {
  ASSERT_TRUE(DefaultIs("HomeInkjet"));
  ChangeAndWaitFor({"addr add 192.0.2.10/24 brd + dev " + link_}, "WorkLaser");
  // Leaving work for home: one burst of notices, one check.
  ChangeAndWaitFor({"addr del 192.0.2.10/24 dev " + link_, "addr add 198.51.100.10/24 brd + dev " + link_},
                   "HomeInkjet");
  EXPECT_EQ(Switches(), 2);

  // On both networks at once, every check switches: one line matches "Home"
  // with its printer the default, another "Work" with its printer not.
  ChangeAndWaitFor({"addr add 192.0.2.10/24 brd + dev " + link_}, "WorkLaser");
  std::this_thread::sleep_for(1500ms);  // a second check would come within this
  ASSERT_EQ(Switches(), 3);

  // A route and a neighbour bring no notice; a link change brings one, but
  // the report stays as it was: no check.
  ns_->IpBatch({"route add 203.0.113.0/24 dev " + link_,
                "neigh add 198.51.100.20 lladdr 02:00:00:00:00:01 dev " + link_ + " nud permanent",
                "link set " + link_ + " mtu 1400"});
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(Switches(), 3);
  EXPECT_TRUE(DefaultIs("WorkLaser"));
}

}  // namespace
}  // namespace tessary
