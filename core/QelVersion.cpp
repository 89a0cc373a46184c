#include "QelVersion.h"

#include <array>
#include <cstdio>
#include <utility>

#include "VersionInfo.h"

namespace tessary {
namespace {

// The properties' entry names by index; Custom comes last.
constexpr int kCustomIndex = 9;
constexpr std::array<const char*, kCustomIndex> kEntryNames = {
    "FileVersion",      "CompanyName",     "FileDescription", "InternalName",  "LegalCopyright",
    "LegalTrademarks",  "OriginalFilename", "ProductName",    "ProductVersion",
};

}  // namespace

TQelVersion::TQelVersion(PathProvider applicationPath)
    : applicationPath_(std::move(applicationPath)) {}

std::string TQelVersion::ReadIndex(int index) const {
  if (index == kCustomIndex) return ReadVersionEntry(customKey_);
  return ReadVersionEntry(kEntryNames.at(static_cast<std::size_t>(index)));
}

std::string TQelVersion::ReadVersionEntry(const std::string& name) const {
  // An empty name would address the string table itself, which is no entry.
  if (name.empty()) return {};
  std::string path;
  if (source_ == TVersionSource::vsModule) {
    path = moduleFileName_;
  } else if (applicationPath_) {
    path = applicationPath_();
  }
  if (path.empty()) return {};

  const auto info = LoadVersionInfo(path);
  if (!info) return {};
  const auto translation = FirstTranslation(*info);
  if (!translation) return {};
  std::array<char, 40> table{};
  std::snprintf(table.data(), table.size(), "\\StringFileInfo\\%4.4X%4.4X\\",
                static_cast<unsigned>(*translation & 0xFFFF), static_cast<unsigned>(*translation >> 16));
  return QueryVersionText(*info, table.data() + name).value_or(std::string());
}

std::function<std::string()> OwnFileVersionReader(TQelVersion::PathProvider applicationPath) {
  return [applicationPath = std::move(applicationPath)] {
    return TQelVersion(applicationPath).FileVersion();
  };
}

}  // namespace tessary
