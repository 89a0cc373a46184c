#pragma once
// The settings file on disk, read whole and replaced whole. Each platform
// supplies it, compiled into the core (see core/CMakeLists.txt):
// platform/linux/IniStorage.cpp and platform/windows/IniStorage.cpp.

#include <string>

#include "IniFile.h"
#include "IniText.h"

namespace tessary::ini_storage {

enum class FileState { Missing, Read, Unreadable };

struct LoadedFile {
  FileState state = FileState::Missing;
  std::string bytes;
};

// The file's bytes; a folder, a device or a file that cannot be read is
// Unreadable, so it is never rewritten.
[[nodiscard]] LoadedFile LoadFile(const std::string& path);
// Whether the existing file may be opened for writing; changes nothing.
[[nodiscard]] bool CanWriteExisting(const std::string& path);
// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// the name always holds either the old file or the new one, whole. `sync`,
// when set, makes the new file and then its folder entry durable. A crash
// leaves no new file behind, or one that the next replacement removes.
[[nodiscard]] bool ReplaceFile(const std::string& path, const std::string& bytes,
                               FileSyncFunction sync);
// The system's 8-bit code page for settings files that are not UTF-8
// (Windows' ANSI code page); nullptr where there is none.
[[nodiscard]] const CodePage* SystemCodePage();

// Makes the folders that `path`'s file goes in, those missing, readable by
// the user alone (as the XDG base directories are). True when the folder is
// there afterwards.
bool MakeFolderFor(const std::string& path);

}  // namespace tessary::ini_storage
