// TQelVersion over the program's own file, PE files and files without
// version information, and the settings window's version label.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Fakes.h"
#include "QelVersion.h"
#include "VersionInfo.h"
#include "VersionTestFiles.h"
#include "main.h"

namespace tessary {
namespace {

// Reading the running test binary through this link means the tests need no separate fixture for
// the version section that the program carries.
constexpr const char* kSelf = "/proc/self/exe";

// The path provider stands in for the application path, so the object reads the test executable
// under its default vsApplication source.
TQelVersion Own() {
  return TQelVersion([] { return std::string(kSelf); });
}

// Module switches the source before naming the file, so every read goes to `path` and never asks a
// path provider.
TQelVersion Module(const std::string& path) {
  TQelVersion v;
  v.SetVersionSource(TVersionSource::vsModule);
  v.SetModuleFileName(path);
  return v;
}

// All ten properties, Custom reading "FileVersion".
std::vector<std::string> AllTexts(TQelVersion& v) {
  // Setting the custom key first makes the tenth element repeat FileVersion, so a file with
  // version data shows the same text at both ends of the vector.
  v.SetCustomKey("FileVersion");
  return {v.FileVersion(),    v.CompanyName(),      v.FileDescription(), v.InternalName(),
          v.LegalCopyright(), v.LegalTrademarks(),  v.OriginalFilename(), v.ProductName(),
          v.ProductVersion(), v.Custom()};
}

// One empty text for each of the ten properties that AllTexts returns, in the same order.
const std::vector<std::string> kAllEmpty(10);

TEST(QelVersion, StartsReadingTheApplication) {
  const TQelVersion v;
  EXPECT_EQ(v.VersionSource(), TVersionSource::vsApplication);
  EXPECT_EQ(v.CustomKey(), "");
  EXPECT_EQ(v.ModuleFileName(), "");
  EXPECT_EQ(v.FileVersion(), "");  // no path provider: nothing to read
}

TEST(QelVersion, ReadsTheProgramsOwnFile) {
  TQelVersion v = Own();
  const std::vector<std::string> expected = {"1.0.0.1", "", "", "", "", "", "", "", "1.0.0.0",
                                             "1.0.0.1"};
  EXPECT_EQ(AllTexts(v), expected);

  v.SetCustomKey("Comments");
  EXPECT_EQ(v.Custom(), "");
  v.SetCustomKey("FileVersion");
  EXPECT_EQ(v.Custom(), v.FileVersion());
  v.SetCustomKey("ProductVersion");
  EXPECT_EQ(v.Custom(), "1.0.0.0");
  v.SetCustomKey("fileversion");  // entry names ignore case, as on Windows
  EXPECT_EQ(v.Custom(), "1.0.0.1");
  v.SetCustomKey("");
  EXPECT_EQ(v.Custom(), "");
  v.SetCustomKey("NoSuchEntry");
  EXPECT_EQ(v.Custom(), "");
  // ReadVersionEntry looks an entry up by name on its own, without the custom key that Custom
  // uses.
  EXPECT_EQ(v.ReadVersionEntry("FileVersion"), "1.0.0.1");
}

TEST(QelVersion, ReadsACopyOfTheProgramAsAModule) {
  const test::TempDir dir;
  // A copy under another name gives the same version, so the text comes from the file's bytes and
  // not from its being the running process.
  std::filesystem::copy_file(kSelf, dir / "Tessary");
  EXPECT_EQ(Module((dir / "Tessary").string()).FileVersion(), "1.0.0.1");
  // The source decides: the application path is not read under vsModule.
  TQelVersion v = Own();
  // No module file name has been set, so under vsModule there is nothing to read, although the
  // provider would find the executable.
  v.SetVersionSource(TVersionSource::vsModule);
  EXPECT_EQ(v.FileVersion(), "");
}

TEST(QelVersion, FilesWithoutVersionInformationGiveEmptyTexts) {
  const test::TempDir dir;
  test::WriteBytes(dir / "empty", {});
  const std::string text = "FileVersion 1.0.0.1\n";
  test::WriteBytes(dir / "text", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const auto info = LoadVersionInfo(kSelf);
  ASSERT_TRUE(info);
  // The version bytes are whole but lie in a section called .note, which the reader does not
  // search.
  test::WriteBytes(dir / "other-section", test::MakeElf(true, false, ".note", *info).bytes);
  // Every path here must give ten empty texts rather than an error, including the empty path and a
  // folder.
  const std::vector<std::string> paths = {
      "",
      (dir / "missing").string(),
      (dir / "empty").string(),
      (dir / "text").string(),
      (dir / "other-section").string(),
      (dir / "").string(),  // a folder
  };
  for (const std::string& path : paths) {
    TQelVersion v = Module(path);
    EXPECT_EQ(AllTexts(v), kAllEmpty) << path;
  }
  // The application path provider may find nothing either.
  TQelVersion v([] { return std::string(); });
  EXPECT_EQ(AllTexts(v), kAllEmpty);
}

TEST(QelVersion, PeFilesWithoutUsableVersionInformationGiveEmptyTexts) {
  SKIP_WITHOUT_PE_FIXTURES();
  // Both fixtures carry version data that the object cannot use.
  for (const char* name : {"rcdata-x64.exe", "notranslation-x64.exe"}) {
    TQelVersion v = Module(test::PeFixture(name));
    EXPECT_EQ(AllTexts(v), kAllEmpty) << name;
  }
  // The string table is there, only the translation is missing.
  const auto info = LoadVersionInfo(test::PeFixture("notranslation-x64.exe"));
  ASSERT_TRUE(info);
  // The explicit table path still finds its text, so the empty texts above come from the missing
  // translation and not from missing strings.
  EXPECT_EQ(QueryVersionText(*info, "\\StringFileInfo\\040904B0\\FileVersion"), "3.0.0.0");
}

TEST(QelVersion, ReadsOnlyTheFirstTranslationsTable) {
  SKIP_WITHOUT_PE_FIXTURES();
  for (const char* name : {"translation0409-x64.exe", "translation0409-x86.exe"}) {
    TQelVersion v = Module(test::PeFixture(name));
    EXPECT_EQ(v.FileVersion(), "2.5.0.0") << name;
    EXPECT_EQ(v.CompanyName(), "First table") << name;
    // This entry sits only in the second table, which the object never consults.
    EXPECT_EQ(v.ProductName(), "") << name;  // only under 0C0904E4
    v.SetCustomKey("ProductName");
    EXPECT_EQ(v.Custom(), "") << name;
  }
}

TEST(QelVersion, ProgramsWindowsResourceReadsLikeItsSection) {
  SKIP_WITHOUT_PE_FIXTURES();
  TQelVersion pe = Module(test::PeFixture("tessary-x64.exe"));
  TQelVersion own = Own();
  // The PE resource and the executable's own section give the same ten texts.
  EXPECT_EQ(AllTexts(pe), AllTexts(own));
}

TEST(QelVersion, ReadsTheFileAfreshEachTime) {
  SKIP_WITHOUT_PE_FIXTURES();
  const test::TempDir dir;
  const std::string path = (dir / "module.exe").string();
  // The object is const and is created before the file exists; each call below re-reads the path,
  // so nothing from an earlier read is kept.
  const TQelVersion v = Module(path);
  EXPECT_EQ(v.FileVersion(), "");
  std::filesystem::copy_file(test::PeFixture("translation0409-x64.exe"), path);
  EXPECT_EQ(v.FileVersion(), "2.5.0.0");
  std::filesystem::copy_file(kSelf, path, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(v.FileVersion(), "1.0.0.1");
  std::filesystem::remove(path);
  EXPECT_EQ(v.FileVersion(), "");
}

TEST(VersionLabel, FormCreateShowsTheProgramsFileVersion) {
  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office"};
  printers.defaultPrinter = "Office";
  fake::TrayIcon tray;
  fake::NoticeWindow notice;
  fake::TimerBackend timer;
  fake::Application app;
  // This path points into a folder that does not exist, while the form is given a reader of the
  // test executable; the caption below is that executable's version.
  app.executablePath = "/nonexistent-tessary-dir/Tessary";
  TMainForm form({interfaces, printers, tray, notice, timer, app,
                  OwnFileVersionReader([] { return std::string(kSelf); })});
  // Before FormCreate the label still shows its own name.
  EXPECT_EQ(form.VersionLabel.Caption(), "VersionLabel");
  form.FormCreate();
  EXPECT_EQ(form.VersionLabel.Caption(), "1.0.0.1");
  // Reading the version raised no error box.
  EXPECT_TRUE(app.errors.empty());
}

}  // namespace
}  // namespace tessary
