// Start-up loading and one SaveProfiles on a settings file of 10,000 lines
// (UTF-8, or UTF-16LE as Notepad's "Unicode" saves it), and single reads of it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Fakes.h"
#include "FileSync.h"
#include "IniFile.h"
#include "main.h"

namespace {

namespace fs = std::filesystem;
using tessary::TIniFile;
using tessary::TMainForm;

constexpr int kLines = 10000;

fs::path gFolder;

std::string SettingsPath() { return (gFolder / "Tessary.ini").string(); }

// 10,000 lines: other programs' sections first, then Tessary's own at the
// end, so every lookup passes the whole file.
void WriteSettingsFile(bool utf16 = false) {
  std::ostringstream out;
  int lines = 0;
  for (int section = 0; lines < kLines - 13; ++section) {
    out << "[Other" << section << "]\r\n";
    ++lines;
    for (int key = 0; key < 9 && lines < kLines - 13; ++key, ++lines)
      out << "Key" << key << "=some value of entry " << key << "\r\n";
  }
  out << "\r\n[Work]\r\nIPMask=10.20.\r\nPrinterName=Office Laser\r\n\r\n"
         "[Home]\r\nIPMask=192.168.1.\r\nPrinterName=Inkjet\r\n\r\n"
         "[Settings]\r\nExitOnSwitch=0\r\nBalloonNotify=1\r\nCheckInterval=60\r\n";
  std::string bytes = out.str();
  if (utf16) {  // the text is ASCII: each character and a zero byte
    std::string wide = "\xFF\xFE";
    for (const char c : bytes) wide.append({c, '\0'});
    bytes = std::move(wide);
  }
  std::ofstream(SettingsPath(), std::ios::binary | std::ios::trunc) << bytes;
}

struct Fakes {
  tessary::fake::InterfaceSource interfaces;
  tessary::fake::PrinterService printers;
  tessary::fake::TrayIcon tray;
  tessary::fake::NoticeWindow notice;
  tessary::fake::TimerBackend timer;
  tessary::fake::Application app;
  Fakes() {
    printers.printers = {"Office Laser", "Inkjet"};
    printers.defaultPrinter = "Office Laser";
    app.executablePath = (gFolder / "Tessary").string();
  }
  TMainForm::Services services() { return {interfaces, printers, tray, notice, timer, app, {}}; }
};

// Each save changes the "Work" mask, so one of the four writes replaces the
// file and three find their value unchanged. Arguments: 1 with fsync; 1 for
// a UTF-16 file.
void BM_LoadSettingsAndSaveProfiles(benchmark::State& state) {
  tessary::SetFileSyncFunction(state.range(0) != 0 ? &tessary::linux_platform::SyncPath : nullptr);
  WriteSettingsFile(state.range(1) != 0);
  Fakes fakes;
  TMainForm form(fakes.services());
  form.FormCreate();
  bool flip = false;
  for (auto _ : state) {
    form.LoadSettings();
    form.Profiles[tessary::kWorkProfile].IPMask = (flip = !flip) ? "10.21." : "10.20.";
    form.SaveProfiles();
  }
  tessary::SetFileSyncFunction(nullptr);
  if (!fakes.app.errors.empty()) state.SkipWithError("a write failed");
}
BENCHMARK(BM_LoadSettingsAndSaveProfiles)
    ->ArgNames({"fsync", "utf16"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_LoadSettings(benchmark::State& state) {
  WriteSettingsFile();
  Fakes fakes;
  TMainForm form(fakes.services());  // timer disabled: loading writes nothing
  for (auto _ : state) form.LoadSettings();
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

void BM_SaveProfiles(benchmark::State& state) {
  WriteSettingsFile();
  Fakes fakes;
  TMainForm form(fakes.services());
  form.FormCreate();
  bool flip = false;
  for (auto _ : state) {
    form.Profiles[tessary::kWorkProfile].IPMask = (flip = !flip) ? "10.21." : "10.20.";
    form.SaveProfiles();
  }
}
BENCHMARK(BM_SaveProfiles)->Unit(benchmark::kMillisecond);

// A read on a new TIniFile opens and parses the file; later reads of the
// same object only look up.
void BM_ReadStringFirst(benchmark::State& state) {
  WriteSettingsFile();
  for (auto _ : state)
    benchmark::DoNotOptimize(TIniFile(SettingsPath()).ReadString("Settings", "CheckInterval", ""));
}
BENCHMARK(BM_ReadStringFirst)->Unit(benchmark::kMicrosecond);

void BM_ReadStringAgain(benchmark::State& state) {
  WriteSettingsFile();
  const TIniFile ini(SettingsPath());
  benchmark::DoNotOptimize(ini.ReadString("Work", "IPMask", ""));
  for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString("Settings", "CheckInterval", ""));
}
BENCHMARK(BM_ReadStringAgain)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  gFolder = pattern;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  return 0;
}
