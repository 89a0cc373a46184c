// The printer service against a private cupsd, checked against the CUPS
// clients (lpstat, lpoptions) that see the same server and the same user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CupsPrinterService.h"
#include "Errors.h"
#include "LinuxTestKit.h"
#include "RealParts.h"

namespace tessary {
namespace {

using testing::HasSubstr;
using testkit::CupsDaemon;
using testkit::MustRun;
using testkit::RunTool;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The default as `lpstat -d` reports it; nullopt for "no system default
// destination" and for its complaints about LPDEST or PRINTER.
std::optional<std::string> LpstatDefault() {
  const std::string prefix = "system default destination: ";
  const std::string out = RunTool({"lpstat", "-d"}).out;
  if (out.rfind(prefix, 0) != 0) return std::nullopt;
  return out.substr(prefix.size(), out.find('\n') - prefix.size());
}

std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

class CupsPrinterServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    TESSARY_NEED_REAL_PARTS(testkit::CupsUnavailableReason());
    cupsd_.emplace();
  }

  void AddPrinters(const std::vector<std::string>& names) {
    for (const auto& name : names) cupsd_->AddPrinter(name);
  }

  std::optional<CupsDaemon> cupsd_;
  CupsPrinterService service_;
};

TEST_F(CupsPrinterServiceTest, ListsPrintersClassesAndInstancesInCupsOrder) {
  EXPECT_TRUE(service_.ListPrinters().empty());

  AddPrinters({"beta", "Alpha", "gamma"});
  cupsd_->AddToClass("Alpha", "Team");
  MustRun({"lpoptions", "-p", "Alpha/zz", "-o", "copies=2"});
  MustRun({"lpoptions", "-p", "Alpha/draft", "-o", "sides=two-sided-long-edge"});

  const std::vector<std::string> expected{"Alpha", "Alpha/draft", "Alpha/zz", "beta", "gamma", "Team"};
  EXPECT_EQ(service_.ListPrinters(), expected);
  EXPECT_EQ(service_.ListPrinters(), Lines(MustRun({"lpstat", "-e"})));
}

// Each step changes one thing; the service must answer as `lpstat -d` does.
TEST_F(CupsPrinterServiceTest, DefaultIsResolvedAsLpstatResolvesIt) {
  AddPrinters({"Alpha", "beta", "gamma", "Gone"});
  cupsd_->AddToClass("gamma", "Team");
  struct Step {
    const char* what;
    std::function<void()> change;
    std::optional<std::string> expected;
  };
  const Step steps[] = {
      {"no default anywhere", [] {}, std::nullopt},
      {"server default", [&] { cupsd_->SetServerDefault("beta"); }, "beta"},
      {"user's lpoptions before the server", [] { MustRun({"lpoptions", "-d", "gamma"}); }, "gamma"},
      {"an instance",
       [] {
         MustRun({"lpoptions", "-p", "Alpha/draft", "-o", "sides=two-sided-long-edge"});
         MustRun({"lpoptions", "-d", "Alpha/draft"});
       },
       "Alpha/draft"},
      {"a class", [] { MustRun({"lpoptions", "-d", "Team"}); }, "Team"},
      {"PRINTER before lpoptions", [] { setenv("PRINTER", "beta", 1); }, "beta"},
      {"PRINTER=lp does not count", [] { setenv("PRINTER", "lp", 1); }, "Team"},
      {"LPDEST before PRINTER", [] { setenv("LPDEST", "Alpha", 1); setenv("PRINTER", "beta", 1); }, "Alpha"},
      {"LPDEST naming no printer", [] { setenv("LPDEST", "Nowhere", 1); }, std::nullopt},
      {"lpoptions naming a removed printer",
       [] {
         unsetenv("LPDEST");
         unsetenv("PRINTER");
         MustRun({"lpoptions", "-d", "Gone"});
         MustRun({"lpadmin", "-x", "Gone"});
       },
       std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(LpstatDefault(), step.expected) << "the test's own premise";
    EXPECT_EQ(service_.DefaultPrinter(), step.expected);
  }
}

TEST_F(CupsPrinterServiceTest, SwitchIsWhatLpoptionsWritesAndKeepsOtherSettings) {
  AddPrinters({"Alpha", "beta", "gamma"});
  cupsd_->SetServerDefault("beta");
  MustRun({"lpoptions", "-p", "gamma", "-o", "copies=2"});
  MustRun({"lpoptions", "-p", "Alpha/draft", "-o", "sides=two-sided-long-edge"});

  for (const std::string target : {"gamma", "Alpha/draft", "beta"}) {
    SCOPED_TRACE(target);
    const std::string before = ReadFile(cupsd_->UserOptions());
    service_.SetDefaultPrinter(target);
    EXPECT_EQ(service_.DefaultPrinter(), target);
    EXPECT_EQ(LpstatDefault(), target);

    // The same change made by `lpoptions -d` leaves the very same file.
    const std::string ours = ReadFile(cupsd_->UserOptions());
    std::ofstream(cupsd_->UserOptions(), std::ios::binary | std::ios::trunc) << before;
    MustRun({"lpoptions", "-d", target});
    EXPECT_EQ(ours, ReadFile(cupsd_->UserOptions()));
  }
  EXPECT_THAT(MustRun({"lpoptions", "-p", "gamma"}), HasSubstr("copies=2"));
  EXPECT_THAT(MustRun({"lpoptions", "-p", "Alpha/draft"}), HasSubstr("sides=two-sided-long-edge"));
}

TEST_F(CupsPrinterServiceTest, SwitchThatCannotTakeEffectFailsClearly) {
  AddPrinters({"Alpha", "beta"});

  EXPECT_EQ(ErrorOf([&] { service_.SetDefaultPrinter("Missing"); }),
            "The printer \"Missing\" is not known to the print server");
  EXPECT_EQ(service_.DefaultPrinter(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(cupsd_->UserOptions()));

  // The environment names the default for every program of this user; the
  // choice is saved like `lpoptions -d` saves it, and the failure says why
  // it does not count.
  setenv("LPDEST", "beta", 1);
  EXPECT_EQ(ErrorOf([&] { service_.SetDefaultPrinter("Alpha"); }),
            "\"Alpha\" was saved as the default printer, but the LPDEST environment variable "
            "names \"beta\", which comes first");
  EXPECT_EQ(LpstatDefault(), "beta");
  EXPECT_EQ(ErrorOf([&] { service_.SetDefaultPrinter("beta"); }), "(no error)");
  unsetenv("LPDEST");
  EXPECT_EQ(LpstatDefault(), "beta");
  EXPECT_EQ(service_.DefaultPrinter(), "beta");
}

// Printer names are outside data: every byte CUPS allows comes through as it is.
TEST_F(CupsPrinterServiceTest, NamesPassUnchanged) {
  std::string longUtf8;
  for (int i = 0; i < 63; ++i) longUtf8 += "\xc3\xbc";  // u with diaeresis
  longUtf8 += "L";                                      // 127 bytes, the longest CUPS takes
  const std::vector<std::string> names{
      "B\xc3\xbcro-Drucker_\xce\xa9",
      "!$%&()*+,-.:;<=>@[]^_`{|}~",
      "$(id);`id`|id&&id>x",
      std::string(127, 'P'),
      longUtf8,
  };
  AddPrinters(names);

  std::vector<std::string> listed = service_.ListPrinters();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1);
    service_.SetDefaultPrinter(name);
    EXPECT_EQ(service_.DefaultPrinter(), name);
    EXPECT_EQ(LpstatDefault(), name);
  }
}

// A print server that stops, or stops answering, while the program runs:
// no printers, no default, and a switch that says what went wrong.
TEST_F(CupsPrinterServiceTest, ServerStoppedOrFrozenDuringRun) {
  AddPrinters({"Alpha", "beta"});
  cupsd_->SetServerDefault("beta");
  MustRun({"lpoptions", "-d", "Alpha"});
  CupsPrinterService quick({500, 0.5});
  const std::string unreachable =
      "The print server " + cupsd_->Socket().string() + " could not be reached";

  struct Case {
    const char* what;
    std::function<void()> breakServer;
    std::function<void()> mendServer;
  };
  const Case cases[] = {
      {"frozen", [&] { cupsd_->Pause(); }, [&] { cupsd_->Resume(); }},
      {"stopped", [&] { cupsd_->Stop(); }, [&] { cupsd_->Start(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(quick.ListPrinters().size(), 2u);
    ASSERT_EQ(quick.DefaultPrinter(), "Alpha");
    c.breakServer();
    std::vector<std::string> list{"x"};
    std::optional<std::string> def{"x"};
    std::string error;
    const double listSeconds = testkit::Seconds([&] { list = quick.ListPrinters(); });
    const double defaultSeconds = testkit::Seconds([&] { def = quick.DefaultPrinter(); });
    const double setSeconds = testkit::Seconds([&] { error = ErrorOf([&] { quick.SetDefaultPrinter("beta"); }); });
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(def, std::nullopt);
    EXPECT_EQ(error, unreachable);
    std::cout << c.what << ": list " << listSeconds << " s, default " << defaultSeconds
              << " s, switch " << setSeconds << " s\n";
    c.mendServer();
    EXPECT_EQ(quick.DefaultPrinter(), "Alpha") << "nothing was written";
  }
}

}  // namespace
}  // namespace tessary
