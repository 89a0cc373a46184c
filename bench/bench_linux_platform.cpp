// The Linux platform work of a check, on real parts set up here: the
// interface report over 1,000 addresses in a namespace of its own, and the
// printer list and default of 200 printers on a private cupsd. Then one
// check's platform work against what people script today: `lpstat -d`
// followed by `lpoptions -d NAME`, two processes. Prints the figures against
// their targets at the end.
//
// Needs root (private cupsd, network namespace). Not part of the tests; run
// it from an optimised build, e.g. build/release/bench/bench_linux_platform.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CupsPrinterService.h"
#include "LinuxInterfaceSource.h"
#include "LinuxTestKit.h"
#include "USock.h"

namespace {

using tessary::CupsPrinterService;
using tessary::GetInterfaceReport;
using tessary::LinuxInterfaceSource;
using tessary::testkit::MustRun;

constexpr int kAddresses = 1000;
constexpr int kPrinters = 200;

std::vector<std::string> g_printers;

std::string PrinterName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "Printer-%03d", i);
  return name;
}

// Two printers to switch between, so that every round really changes the default.
const std::string& SwitchTarget(std::size_t round) { return g_printers[round % 2 == 0 ? 10 : 150]; }

void BM_InterfaceReport(benchmark::State& state) {
  LinuxInterfaceSource source;
  std::string report;
  for (auto _ : state) {
    report = GetInterfaceReport(source);
    benchmark::DoNotOptimize(report.data());
  }
  state.counters["lines"] = static_cast<double>(std::count(report.begin(), report.end(), '\n'));
}

void BM_PrinterList(benchmark::State& state) {
  CupsPrinterService service;
  std::size_t count = 0;
  for (auto _ : state) {
    const auto list = service.ListPrinters();
    count = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["printers"] = static_cast<double>(count);
}

void BM_PrinterListAndDefault(benchmark::State& state) {
  CupsPrinterService service;
  std::size_t count = 0;
  for (auto _ : state) {
    const auto list = service.ListPrinters();
    const auto def = service.DefaultPrinter();
    count = list.size();
    benchmark::DoNotOptimize(def);
  }
  state.counters["printers"] = static_cast<double>(count);
}

// One check's platform work: the report and the default printer's name.
void BM_Check_ReportAndDefault(benchmark::State& state) {
  LinuxInterfaceSource source;
  CupsPrinterService service;
  for (auto _ : state) {
    const std::string report = GetInterfaceReport(source);
    const auto def = service.DefaultPrinter();
    benchmark::DoNotOptimize(report.data());
    benchmark::DoNotOptimize(def);
  }
}

// The same with a switch: the list read afresh and the new default written.
void BM_Check_ReportDefaultAndSwitch(benchmark::State& state) {
  LinuxInterfaceSource source;
  CupsPrinterService service;
  std::size_t round = 0;
  for (auto _ : state) {
    const std::string report = GetInterfaceReport(source);
    const auto def = service.DefaultPrinter();
    const auto list = service.ListPrinters();
    service.SetDefaultPrinter(SwitchTarget(round++));
    benchmark::DoNotOptimize(report.data());
    benchmark::DoNotOptimize(def);
  }
}

// What a shell script does for the same: two processes.
void BM_Shell_LpstatThenLpoptions(benchmark::State& state) {
  std::size_t round = 0;
  for (auto _ : state) {
    const std::string def = MustRun({"lpstat", "-d"});
    MustRun({"lpoptions", "-d", SwitchTarget(round++)});
    benchmark::DoNotOptimize(def.data());
  }
}

// The console table, then the figures against their targets.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration)
        figures_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const Figure shell = Find("Shell/LpstatThenLpoptions");
    const Figure list = Find("PrinterList/");
    const Figure listAndDefault = Find("PrinterListAndDefault/");
    const Figure check = Find("Check/ReportAndDefault");
    const Figure switching = Find("Check/ReportDefaultListAndSwitch");
    std::printf("\n%d printers, this run (ms):\n", kPrinters);
    if (switching.wall > 0 && shell.wall > 0)
      std::printf("  a check that switches      %8.2f = %.3f of the shell approach's %.1f "
                  "(target <= 0.1), CPU %.2f (target <= 10)\n",
                  switching.wall / 1000, switching.wall / shell.wall, shell.wall / 1000,
                  switching.cpu / 1000);
    if (check.wall > 0 && shell.wall > 0)
      std::printf("  a check that does not      %8.2f = %.3f of the shell approach's, CPU %.2f\n",
                  check.wall / 1000, check.wall / shell.wall, check.cpu / 1000);
    if (list.wall > 0)
      std::printf("  reading the printer list   %8.2f (target < 10), CPU %.2f\n", list.wall / 1000,
                  list.cpu / 1000);
    if (listAndDefault.wall > 0)
      std::printf("  the list with its default %8.2f, CPU %.2f\n", listAndDefault.wall / 1000,
                  listAndDefault.cpu / 1000);
  }

 private:
  struct Figure {
    double wall = 0;  // microseconds
    double cpu = 0;
  };
  Figure Find(const std::string& prefix) const {
    for (const auto& [name, figure] : figures_)
      if (name.rfind(prefix, 0) == 0) return figure;
    return {};
  }
  std::map<std::string, Figure> figures_;
};

void EnterNamespace(const std::string& name) {
  const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) throw std::runtime_error("cannot enter " + name);
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const std::string& reason :
       {tessary::testkit::CupsUnavailableReason(), tessary::testkit::NetnsUnavailableReason()}) {
    if (!reason.empty()) {
      std::fprintf(stderr, "bench_linux_platform: %s\n", reason.c_str());
      return 1;
    }
  }

  std::fprintf(stderr, "setting up %d addresses and %d printers...\n", kAddresses, kPrinters);
  tessary::testkit::NetNamespace ns;
  const std::string a = ns.LinkName('a');
  const std::string b = ns.LinkName('b');
  std::vector<std::string> commands{"link set lo up", "link add " + a + " type veth peer name " + b};
  // Three /24 ranges hold 762 host addresses, so both links carry the same
  // ones (Linux allows that); the loopback entry makes the thousandth.
  const char* ranges[] = {"192.0.2.", "198.51.100.", "203.0.113."};
  for (int i = 0; i < kAddresses - 1; ++i) {
    const int host = i / 2;
    commands.push_back("addr add " + std::string(ranges[host / 254]) + std::to_string(host % 254 + 1) +
                       "/24 brd + dev " + (i % 2 ? a : b));
  }
  commands.push_back("link set " + a + " up");
  ns.IpBatch(commands);

  tessary::testkit::CupsDaemon cupsd;
  for (int i = 0; i < kPrinters; ++i) g_printers.push_back(PrinterName(i));
  cupsd.AddPrintersAtOnce(g_printers);
  cupsd.SetServerDefault(g_printers[100]);
  MustRun({"lpoptions", "-p", g_printers[20], "-o", "copies=2"});
  MustRun({"lpoptions", "-d", g_printers[150]});

  // From here on this process sees the namespace's interfaces; the cupsd
  // socket is a file and does not care.
  EnterNamespace(ns.Name());

  benchmark::RegisterBenchmark("InterfaceReport/1000addresses", BM_InterfaceReport)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("PrinterList/200printers", BM_PrinterList)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("PrinterListAndDefault/200printers", BM_PrinterListAndDefault)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Check/ReportAndDefault", BM_Check_ReportAndDefault)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Check/ReportDefaultListAndSwitch", BM_Check_ReportDefaultAndSwitch)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Shell/LpstatThenLpoptions", BM_Shell_LpstatThenLpoptions)
      ->Unit(benchmark::kMicrosecond);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
