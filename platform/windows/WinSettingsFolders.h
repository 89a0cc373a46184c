#pragma once
// The settings file's folders on Windows: the user's roaming application
// data folder, and whether the system lets this user create a file in a
// folder, found by trying, since access lists decide.

#include <string>

#include "Services.h"

namespace tessary::win {

class TWinSettingsFolders final : public ISettingsFolders {
 public:
  // %APPDATA%\Tessary\ (the known folder RoamingAppData).
  std::string UserFolder() override;
  bool Exists(const std::string& path) override;
  bool CanCreateFilesIn(const std::string& folder) override;
  // By owner and, for a folder, by the rights its access list allows to
  // others: adding or deleting files, or changing the list or the owner.
  bool IsUsersOwn(const std::string& path) override;
};

}  // namespace tessary::win
