#include "LinuxSettingsFolders.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tessary {

namespace {
// Only absolute paths count: the base directory rules ignore relative ones.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  // A session started without HOME still has the account's own.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    home = found->pw_dir;
  return home;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

std::string LinuxSettingsFolders::UserFolder() {
  std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    config = WithoutTrailingSlashes(home) + "/.config";
  }
  config = WithoutTrailingSlashes(config);
  return (config == "/" ? std::string() : config) + "/tessary/";
}

bool LinuxSettingsFolders::Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

namespace {
// Whether `gid` is the user's private group (its own name, no other
// members), as distributions give each user: its write bit lets no one else in.
bool IsPrivateGroup(gid_t gid) {
  if (gid != ::getegid()) return false;
  std::vector<char> buffer(16384);
  passwd user{};
  passwd* foundUser = nullptr;
  group entry{};
  group* foundGroup = nullptr;
  if (getpwuid_r(geteuid(), &user, buffer.data(), buffer.size() / 2, &foundUser) != 0 ||
      foundUser == nullptr ||
      getgrgid_r(gid, &entry, buffer.data() + buffer.size() / 2, buffer.size() / 2, &foundGroup) != 0 ||
      foundGroup == nullptr || std::strcmp(foundGroup->gr_name, foundUser->pw_name) != 0)
    return false;
  for (char** member = foundGroup->gr_mem; *member != nullptr; ++member)
    if (std::strcmp(*member, foundUser->pw_name) != 0) return false;
  return true;
}
}  // namespace

bool LinuxSettingsFolders::IsUsersOwn(const std::string& path) {
  const char* name = path.empty() ? "." : path.c_str();
  struct stat status {};
  if (::lstat(name, &status) != 0) return false;
  if (status.st_uid != ::geteuid() && status.st_uid != 0) return false;
  if (!S_ISDIR(status.st_mode)) return true;
  // Sticky or not, a folder others may write lets them put a file or a
  // link there under any name not yet taken.
  if (status.st_mode & S_IWOTH) return false;
  if (!(status.st_mode & S_IWGRP)) return true;
  // With an access list the group bits are its mask: named users may write.
  const bool acl = ::getxattr(name, "system.posix_acl_access", nullptr, 0) >= 0 || errno == ERANGE;
  return !acl && (status.st_gid == 0 || IsPrivateGroup(status.st_gid));
}

bool LinuxSettingsFolders::CanCreateFilesIn(const std::string& folder) {
  // The kernel's answer for the effective user: mode bits, ACLs,
  // capabilities and read-only mounts all count.
  return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace tessary
