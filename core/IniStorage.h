#pragma once
// The settings file on disk, read whole and replaced whole. The build picks
// one implementation: IniStorage.cpp (the standard library) everywhere but
// Windows, whose standard library reads narrow paths in the ANSI code page
// and whose C runtime lacks fopen's "x"; there platform/windows supplies it.

#include <string>

#include "IniFile.h"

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
// the file is always either the old one or the new one, whole. `sync`, when
// set, makes the new file and then its folder entry durable.
[[nodiscard]] bool ReplaceFile(const std::string& path, const std::string& bytes,
                               FileSyncFunction sync);

// Makes the folders that `path`'s file goes in, those missing, readable by
// the user alone (as the XDG base directories are). True when the folder is
// there afterwards.
bool MakeFolderFor(const std::string& path);

}  // namespace tessary::ini_storage
