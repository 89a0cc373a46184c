// Where the settings file lives: beside the executable when a file is there
// or the user may write that folder (a portable copy), otherwise, and always
// for a copy the Windows installer placed, in the user's own folder (an
// installed copy), which the first write makes.

#include <gtest/gtest.h>

#include "CoreHarness.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

class SettingsLocation : public ::testing::Test {
 protected:
  SettingsLocation() {
    fs::create_directories(app_);
    h.app.executablePath = (app_ / "Tessary").string();
    folders.userFolder = (user_ / "").string();
    h.settingsFolders = &folders;
  }
  void ReadOnlyProgramFolder() { folders.readOnlyFolders.insert((app_ / "").string()); }

  Harness h;
  fake::SettingsFolders folders;
  const fs::path app_ = h.dir.Path() / "usr" / "bin";
  const fs::path home_ = h.dir.Path() / "home";
  const fs::path config_ = home_ / ".config";
  const fs::path user_ = config_ / "tessary";
};

TEST_F(SettingsLocation, BesideTheExecutableUnlessTheUserMayNotWriteThere) {
  struct Case {
    const char* what;
    bool installerMarker;
    bool fileBeside;
    bool programFolderWritable;
    bool userFile;
    bool userFolderKnown;
    bool beside;
  };
  const Case cases[] = {
      {"portable copy with its file", false, true, true, false, true, true},
      {"a file beside a read-only folder keeps being used", false, true, false, true, true, true},
      {"portable copy before its first write", false, false, true, false, true, true},
      {"a writable folder wins over the user's file", false, false, true, true, true, true},
      {"installed, no settings yet", false, false, false, false, true, false},
      {"installed, the user's file there", false, false, false, true, true, false},
      {"installed, the system names no user folder", false, false, false, false, false, true},
      // The installer's folder, though the user's own, is replaced by upgrades.
      {"installer's folder, no settings yet", true, false, true, false, true, false},
      {"installer's folder, the user's file there", true, false, true, true, true, false},
      {"installer's folder with a file beside", true, true, true, false, true, false},
      {"installer's folder, the system names no user folder", true, false, true, false, false, true},
  };
  h.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home_);
    fs::remove(app_ / "Tessary.ini");
    fs::remove(app_ / "Tessary.installed");
    if (c.installerMarker) WriteBytes(app_ / "Tessary.installed", "");
    if (c.fileBeside) WriteBytes(app_ / "Tessary.ini", "[Settings]\r\nCheckInterval=30\r\n");
    if (c.userFile) {
      fs::create_directories(user_);
      WriteBytes(user_ / "Tessary.ini", "[Settings]\r\nCheckInterval=40\r\n");
    }
    folders.readOnlyFolders.clear();
    if (!c.programFolderWritable) ReadOnlyProgramFolder();
    folders.userFolder = c.userFolderKnown ? (user_ / "").string() : std::string();

    const std::string expected =
        c.beside ? (app_ / "Tessary.ini").string() : (user_ / "").string() + "Tessary.ini";
    EXPECT_EQ(h.form->SettingsFilePath(), expected);
    // Working out the path makes nothing.
    EXPECT_EQ(fs::exists(config_), c.userFile);
  }
}

// Another user who may put files beside the executable (a folder open to
// all, like /tmp) or who owns the file there must not choose this user's
// printers, nor have the settings written over a file the link names: the
// user's own folder then, whatever is beside the executable.
TEST_F(SettingsLocation, BesideTheExecutableOnlyWhatTheUserOrTheSystemOwns) {
  struct Case {
    const char* what;
    bool folderOthers;  // others may write the folder
    bool fileBeside;
    bool fileOthers;  // the file (or link) there is another user's
    bool beside;
  };
  const Case cases[] = {
      {"the user's own copy with its file", false, true, false, true},
      {"the user's own copy before its first write", false, false, false, true},
      {"another user's file in the user's folder", false, true, true, false},
      {"a folder open to all, its file the user's", true, true, false, false},
      {"a folder open to all, another's file", true, true, true, false},
      {"a folder open to all, no file yet", true, false, false, false},
  };
  h.Start();
  const std::string folder = (app_ / "").string();
  const std::string beside = (app_ / "Tessary.ini").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(app_ / "Tessary.ini");
    if (c.fileBeside) WriteBytes(app_ / "Tessary.ini", "[Settings]\r\nCheckInterval=30\r\n");
    folders.othersPaths.clear();
    if (c.folderOthers) folders.othersPaths.insert(folder);
    if (c.fileOthers) folders.othersPaths.insert(beside);
    EXPECT_EQ(h.form->SettingsFilePath(),
              c.beside ? beside : (user_ / "").string() + "Tessary.ini");
  }
}

// The first write makes the user's folder, private to the user; a folder
// already there keeps its rights. Reading makes nothing, and the next start
// reads the settings back from there.
TEST_F(SettingsLocation, InstalledCopyMakesTheUsersFolderAtTheFirstWrite) {
  for (const bool configExists : {false, true}) {
    SCOPED_TRACE(configExists ? "~/.config there" : "no ~/.config yet");
    fs::remove_all(home_);
    fs::create_directories(home_);
    if (configExists) {
      fs::create_directory(config_);
      fs::permissions(config_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
#ifndef _WIN32
    const fs::perms configBefore = fs::status(config_).permissions();
#endif
    ReadOnlyProgramFolder();
    TMainForm& f = h.Start();
    ASSERT_TRUE(h.app.errors.empty());
    EXPECT_EQ(f.TimerEdit.WholeValue(), 60);
    EXPECT_TRUE(f.BalloonCheckBox.Checked());
    EXPECT_FALSE(fs::exists(user_)) << "start-up without settings made the user's folder";
    EXPECT_EQ(fs::exists(config_), configExists);

    h.User([&] { f.IPEdit.SetText("192.0.2."); });
    h.User([&] { f.ExitCheckBox.SetChecked(true); });
    EXPECT_TRUE(h.app.errors.empty());
    const IniMap ini = ParseIni(ReadBytes(user_ / "Tessary.ini"));
    EXPECT_EQ(ini.at("Work").at("IPMask"), "192.0.2.");
    EXPECT_EQ(ini.at("Settings").at("ExitOnSwitch"), "1");
    EXPECT_FALSE(fs::exists(app_ / "Tessary.ini"));
#ifndef _WIN32
    EXPECT_EQ(fs::status(user_).permissions(), fs::perms::owner_all);
    if (configExists)
      EXPECT_EQ(fs::status(config_).permissions(), configBefore);
    else
      EXPECT_EQ(fs::status(config_).permissions(), fs::perms::owner_all);
#endif

    TMainForm& again = h.Start();
    EXPECT_EQ(again.Profiles[0].IPMask, "192.0.2.");
    EXPECT_TRUE(again.ExitCheckBox.Checked());
    EXPECT_TRUE(h.app.errors.empty());
  }
}

// A user folder that cannot be made (here ~/.config is a file) fails the
// write with the user's path; the change stays in memory, nothing goes
// beside the executable.
TEST_F(SettingsLocation, UsersFolderThatCannotBeMadeFailsTheWrite) {
  fs::create_directories(home_);
  WriteBytes(config_, "not a folder");
  ReadOnlyProgramFolder();
  TMainForm& f = h.Start();
  ASSERT_TRUE(h.app.errors.empty());
  h.User([&] { f.IPEdit.SetText("192.0.2."); });
  ASSERT_EQ(h.app.errors.size(), 1u);
  EXPECT_EQ(h.app.errors[0].text, "Unable to write to " + (user_ / "").string() + "Tessary.ini.");
  EXPECT_EQ(f.Profiles[0].IPMask, "192.0.2.");
  EXPECT_FALSE(fs::exists(app_ / "Tessary.ini"));
  EXPECT_EQ(ReadBytes(config_), "not a folder");
}

}  // namespace
}  // namespace tessary::test
