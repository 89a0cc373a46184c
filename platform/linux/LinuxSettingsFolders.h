#pragma once
// The settings file's folders on Linux: the user's XDG configuration folder,
// and the kernel's own answer to whether this user may write a folder.

#include <string>

#include "Services.h"

namespace tessary {

class LinuxSettingsFolders final : public ISettingsFolders {
 public:
  // $XDG_CONFIG_HOME/tessary/, or ~/.config/tessary/ when that is unset.
  std::string UserFolder() override;
  bool Exists(const std::string& path) override;
  bool CanCreateFilesIn(const std::string& folder) override;
  // By owner and mode bits; a folder writable by its group only when that
  // group is root's or the user's private one, and has no access list.
  bool IsUsersOwn(const std::string& path) override;
};

}  // namespace tessary
