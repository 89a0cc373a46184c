#pragma once
// TQelVersion: single text entries of a file's version information, from the
// string table of its first translation. Every read goes to the file afresh;
// nothing is kept between reads, and every failure reads as an empty text.
//
// Texts are returned in UTF-8 (the file stores them as UTF-16LE).

#include <functional>
#include <string>

namespace tessary {

enum class TVersionSource { vsApplication, vsModule };

class TQelVersion {
 public:
  // Gives the running program's own executable as a path the standard
  // library can open; the platform supplies it, since the core cannot ask
  // the system. Unset or empty: the program's own entries read as empty.
  using PathProvider = std::function<std::string()>;

  explicit TQelVersion(PathProvider applicationPath = {});

  [[nodiscard]] const std::string& CustomKey() const { return customKey_; }
  void SetCustomKey(const std::string& key) { customKey_ = key; }
  [[nodiscard]] TVersionSource VersionSource() const { return source_; }
  void SetVersionSource(TVersionSource source) { source_ = source; }
  [[nodiscard]] const std::string& ModuleFileName() const { return moduleFileName_; }
  void SetModuleFileName(const std::string& path) { moduleFileName_ = path; }

  [[nodiscard]] std::string FileVersion() const { return ReadIndex(0); }
  [[nodiscard]] std::string CompanyName() const { return ReadIndex(1); }
  [[nodiscard]] std::string FileDescription() const { return ReadIndex(2); }
  [[nodiscard]] std::string InternalName() const { return ReadIndex(3); }
  [[nodiscard]] std::string LegalCopyright() const { return ReadIndex(4); }
  [[nodiscard]] std::string LegalTrademarks() const { return ReadIndex(5); }
  [[nodiscard]] std::string OriginalFilename() const { return ReadIndex(6); }
  [[nodiscard]] std::string ProductName() const { return ReadIndex(7); }
  [[nodiscard]] std::string ProductVersion() const { return ReadIndex(8); }
  // The entry named by CustomKey at the time of the read; empty while CustomKey is.
  [[nodiscard]] std::string Custom() const { return ReadIndex(9); }

  // The entry `name` of the string table of the chosen file's first
  // translation, or an empty text.
  [[nodiscard]] std::string ReadVersionEntry(const std::string& name) const;

 private:
  [[nodiscard]] std::string ReadIndex(int index) const;

  PathProvider applicationPath_;
  std::string customKey_;
  TVersionSource source_ = TVersionSource::vsApplication;
  std::string moduleFileName_;
};

// The main window's fileVersion service: the "FileVersion" of the running
// program's own file, read when called, as a TQelVersion with vsApplication.
[[nodiscard]] std::function<std::string()> OwnFileVersionReader(
    TQelVersion::PathProvider applicationPath);

}  // namespace tessary
