// The printer service against print servers that are slow or misbehave (a
// stand-in server on loopback): each call works when the server answers in
// time, and otherwise ends within its deadline with a message naming the
// server, holding no more memory than a large listing needs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "CupsPrinterService.h"
#include "Errors.h"
#include "FakeIppServer.h"
#include "LinuxTestKit.h"
#include "RealParts.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testkit::FakeIppServer;
using Behaviour = FakeIppServer::Behaviour;

// The first IPv4 name server of /etc/resolv.conf, as the resolver takes it
// (none: this machine's own); empty when the first is not IPv4.
std::string NameServer() {
  std::ifstream conf("/etc/resolv.conf");
  for (std::string line; std::getline(conf, line);) {
    if (line.rfind("nameserver", 0) != 0) continue;
    const std::string address = line.substr(line.find_first_not_of(" \t", 10));
    const std::string first = address.substr(0, address.find_first_of(" \t"));
    in_addr parsed{};
    return inet_pton(AF_INET, first.c_str(), &parsed) == 1 ? first : std::string();
  }
  return "127.0.0.1";
}

// The process's peak resident memory in KiB since the last reset.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What one call did: its error (empty when none), the default it gave, its
// seconds, and how much the process's peak memory grew during it (KiB).
struct Outcome {
  std::string error;
  std::optional<std::string> def;
  double seconds = 0;
  long grownKiB = 0;
};

// Runs the call on a thread of its own, as the program does; a call that
// has not returned after `bound` fails the test (and is waited for).
Outcome RunCall(const std::function<void(Outcome&)>& call, std::chrono::milliseconds bound) {
  Outcome outcome;
  ResetPeak();
  const long before = PeakKiB();
  auto running = std::async(std::launch::async, [&] {
    outcome.seconds = testkit::Seconds([&] {
      try {
        call(outcome);
      } catch (const Error& e) {
        outcome.error = e.what();
      }
    });
  });
  if (running.wait_for(bound) != std::future_status::ready)
    ADD_FAILURE() << "still waiting after " << bound.count() << " ms";
  running.get();
  outcome.grownKiB = PeakKiB() - before;
  return outcome;
}

class PrintServerDeadlineTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.Path() / "home");
    std::filesystem::create_directories(dir_.Path() / "etc");
    setenv("HOME", (dir_.Path() / "home").c_str(), 1);
    setenv("CUPS_SERVERROOT", (dir_.Path() / "etc").c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
  }

  [[nodiscard]] std::string UserOptions() const {
    return testkit::ReadFile(dir_.Path() / "home" / ".cups" / "lpoptions");
  }

  testkit::TempDir dir_{"deadline"};
};

// Servers as slow as a remote one over a VPN, or a busy one: every call
// works with the real deadline.
TEST_F(PrintServerDeadlineTest, SlowServersWork) {
  FakeIppServer server({.printers = {"Alpha", "beta"}, .defaultPrinter = "beta"});
  testkit::UseCupsServer(server.Address());
  CupsPrinterService service;  // the real deadline

  server.SetDelay(2500ms);
  const Outcome list = RunCall(
      [&](Outcome&) { EXPECT_EQ(service.ListPrinters(), (std::vector<std::string>{"Alpha", "beta"})); }, 20s);
  const Outcome def = RunCall([&](Outcome& o) { o.def = service.DefaultPrinter(); }, 20s);
  const Outcome set = RunCall([&](Outcome&) { service.SetDefaultPrinter("Alpha"); }, 20s);
  EXPECT_EQ(list.error, "");
  EXPECT_EQ(def.def, "beta");
  EXPECT_EQ(set.error, "");
  EXPECT_EQ(UserOptions(), "Default Alpha\n");
  std::cout << "2.5 s slow: list " << list.seconds << " s, default " << def.seconds << " s, switch "
            << set.seconds << " s\n";

  server.SetDelay(10s);
  const Outcome slower = RunCall([&](Outcome&) { EXPECT_EQ(service.ListPrinters().size(), 2u); }, 40s);
  EXPECT_EQ(slower.error, "");
  std::cout << "10 s slow: list " << slower.seconds << " s\n";
}

// Servers that never finish an answer, or never give one: each call ends
// within its deadline (or at once when the server asks for a password),
// with the message for what happened and with bounded memory.
TEST_F(PrintServerDeadlineTest, MisbehavingServersCostTheDeadlineAtMost) {
  constexpr auto kDeadline = 1500ms;
  const std::string late = " did not answer within 1.5 seconds.";
  struct Case {
    const char* what;
    Behaviour behaviour;
    std::chrono::milliseconds delay;
    const char* encryption;
    std::string error;  // after "The print server <name>"
    bool atOnce;        // whatever the deadline
  };
  const Case cases[] = {
      {"slower than the deadline", Behaviour::Answer, 4s, "", late, false},
      {"dripping one byte every 0.5 s", Behaviour::Drip, 0ms, "", late, false},
      {"silent, encryption required", Behaviour::Silent, 0ms, "Required", late, false},
      {"silent, encryption from the first byte", Behaviour::Silent, 0ms, "Always", late, false},
      {"silent after agreeing to encrypt", Behaviour::SilentTls, 0ms, "Required", late, false},
      {"endless chunks", Behaviour::EndlessChunks, 0ms, "", " refused the request: The answer is too large.", true},
      {"64 MiB in one answer", Behaviour::HugeAnswer, 0ms, "", " refused the request: The answer is too large.", true},
      {"endless header lines", Behaviour::EndlessHeaders, 0ms, "", " could not be reached", true},
      {"asking for a password", Behaviour::AskPassword, 0ms, "", " asks for a password.", true},
      {"asking for encryption it has not", Behaviour::AskEncryption, 0ms, "",
       " refused the request: Encryption is not supported.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeIppServer server({.printers = {"Alpha", "beta"},
                          .defaultPrinter = "beta",
                          .delay = c.delay,
                          .behaviour = c.behaviour});
    testkit::UseCupsServer(server.Address(), c.encryption);
    // What ends at once does so with the real deadline, by the bounds alone.
    CupsPrinterService service(c.atOnce ? CupsPrinterService::kDeadline : kDeadline);
    const std::string expected = "The print server " + server.Address() + c.error;
    const auto bound = c.atOnce ? 5s : kDeadline + 3s;

    const Outcome list = RunCall([&](Outcome&) { (void)service.ListPrinters(); }, bound);
    const Outcome def = RunCall([&](Outcome& o) { o.def = service.DefaultPrinter(); }, bound);
    const Outcome set = RunCall([&](Outcome&) { service.SetDefaultPrinter("beta"); }, bound);

    EXPECT_EQ(list.error, expected);
    EXPECT_EQ(def.error, "");
    EXPECT_EQ(def.def, std::nullopt);
    EXPECT_EQ(set.error, expected);
    EXPECT_EQ(UserOptions(), "") << "nothing was written";
    // Room for the 16 MiB an answer may hold while its buffer grows (and
    // for the sanitizers' bookkeeping); far below what a server that never
    // stops would make of it.
    for (const Outcome* call : {&list, &def, &set}) EXPECT_LT(call->grownKiB, 64 * 1024) << "KiB";
    std::cout << c.what << ": list " << list.seconds << " s, default " << def.seconds << " s, switch "
              << set.seconds << " s, peak memory +" << list.grownKiB / 1024 << "/" << def.grownKiB / 1024
              << "/" << set.grownKiB / 1024 << " MiB\n";
  }
}

// A name service that does not answer, as when the network has just
// changed: the name server's questions go to a socket that never answers
// (a loopback name server) or to a link with no one at its end, in a
// network namespace of the test's own. Resolving the server's name costs
// the deadline at most.
TEST_F(PrintServerDeadlineTest, AnUnansweredNameLookupCostsTheDeadlineAtMost) {
  TESSARY_NEED_REAL_PARTS(testkit::NetnsUnavailableReason());
  const std::string nameServer = NameServer();
  if (nameServer.empty()) GTEST_SKIP() << "the first name server of /etc/resolv.conf is not IPv4";
  testkit::NetNamespace ns;
  ns.Ip({"link", "set", "lo", "up"});
  const bool loopback = nameServer.rfind("127.", 0) == 0;
  if (!loopback) ns.Ip({"route", "add", nameServer + "/32", "dev", ns.AddVethPair()});

  Outcome outcome;
  ns.RunInside([&] {
    int swallower = -1;
    if (loopback) {
      swallower = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(53);
      inet_pton(AF_INET, nameServer.c_str(), &address.sin_addr);
      ASSERT_EQ(::bind(swallower, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    testkit::UseCupsServer("printers.example:631");
    CupsPrinterService service(1500ms);
    outcome = RunCall([&](Outcome&) { (void)service.ListPrinters(); }, 5s);
    if (swallower >= 0) ::close(swallower);
  });
  EXPECT_EQ(outcome.error, "The print server printers.example:631 did not answer within 1.5 seconds.");
  std::cout << "unanswered name lookup: list " << outcome.seconds << " s\n";
}

}  // namespace
}  // namespace tessary
