// The Linux settings folders: the base directory rules for the user's
// folder, and whether a folder may be written, as the kernel answers it for
// the user who asks (checked for an ordinary user too when run as root).

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>

#include "LinuxSettingsFolders.h"
#include "LinuxTestKit.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for one scope.
class EnvValue {
 public:
  EnvValue(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvValue() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvValue(const EnvValue&) = delete;
  EnvValue& operator=(const EnvValue&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LinuxSettingsFolders, UserFolderFollowsTheBaseDirectoryRules) {
  const passwd* account = getpwuid(geteuid());
  ASSERT_NE(account, nullptr);
  const std::string accountHome = account->pw_dir;
  struct Case {
    const char* xdgConfigHome;
    const char* home;
    std::string folder;
  };
  const Case cases[] = {
      {"/srv/cfg", "/home/ann", "/srv/cfg/tessary/"},
      {"/srv/cfg//", "/home/ann", "/srv/cfg/tessary/"},
      {nullptr, "/home/ann", "/home/ann/.config/tessary/"},
      {"", "/home/ann/", "/home/ann/.config/tessary/"},
      // Relative values are not to be used.
      {"cfg", "/home/ann", "/home/ann/.config/tessary/"},
      {nullptr, "ann", accountHome + "/.config/tessary/"},
      // A session without HOME still has the account's home.
      {nullptr, nullptr, accountHome + "/.config/tessary/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    const EnvValue xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    const EnvValue home("HOME", c.home);
    EXPECT_EQ(LinuxSettingsFolders().UserFolder(), c.folder);
  }
}

TEST(LinuxSettingsFolders, ExistsSeesFilesAndLinks) {
  const testkit::TempDir dir("folders");
  std::ofstream(dir.Path() / "Tessary.ini") << "[Work]\n";
  fs::create_symlink(dir.Path() / "gone", dir.Path() / "link.ini");
  LinuxSettingsFolders folders;
  EXPECT_TRUE(folders.Exists((dir.Path() / "Tessary.ini").string()));
  // A link whose target is gone is still the user's file, not room for a new one.
  EXPECT_TRUE(folders.Exists((dir.Path() / "link.ini").string()));
  EXPECT_FALSE(folders.Exists((dir.Path() / "none.ini").string()));
}

// Bit i of the result: whether folder i may be written, asked by `uid`.
int WritableAs(uid_t uid, gid_t gid, const std::vector<fs::path>& folders) {
  const pid_t child = fork();
  if (child == 0) {
    if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
      _exit(255);
    int bits = 0;
    LinuxSettingsFolders probe;
    for (std::size_t i = 0; i < folders.size(); ++i)
      if (probe.CanCreateFilesIn(folders[i].string() + "/")) bits |= 1 << i;
    _exit(bits);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(LinuxSettingsFolders, WritableAsTheSystemDecidesForTheUser) {
  const testkit::TempDir dir("folders");
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const fs::path system = dir.Path() / "system";  // like /usr/bin: its owner's alone
  const fs::path own = dir.Path() / "own";
  const fs::path shared = dir.Path() / "shared";  // like /tmp
  const fs::path missing = dir.Path() / "missing";
  for (const fs::path& p : {system, own, shared}) fs::create_directory(p);
  fs::permissions(system, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);

  if (geteuid() == 0) {
    // An ordinary user may write only its own and the shared folder; root all three.
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(own.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(WritableAs(nobody->pw_uid, nobody->pw_gid, {system, own, shared, missing}), 0b0110);
    EXPECT_EQ(WritableAs(0, 0, {system, own, shared, missing}), 0b0111);
  } else {
    fs::permissions(system, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(WritableAs(geteuid(), getegid(), {system, own, shared, missing}), 0b0110);
    fs::permissions(system, fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace tessary
