#pragma once
// The settings file layer: INI text read and written entry by entry.
// Reading is tolerant (any line ends, a UTF-8 byte-order mark, blanks around
// names and values, names compared without regard to ASCII case, first of
// duplicates wins, one pair of enclosing quotes removed). Each write keeps
// every other line of the file and replaces the file atomically.

#include <string>

namespace tessary {

class TIniFile {
 public:
  // Creating the object reads and creates nothing.
  explicit TIniFile(std::string path);

  [[nodiscard]] const std::string& FileName() const { return path_; }

  // At most the first 2047 characters of a value are read.
  [[nodiscard]] std::string ReadString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue) const;
  [[nodiscard]] int ReadInteger(const std::string& section, const std::string& key,
                                int defaultValue) const;
  [[nodiscard]] bool ReadBool(const std::string& section, const std::string& key,
                              bool defaultValue) const;

  // Each write creates the file, section and key as needed. Throws
  // Error("Unable to write to <path>") when the file cannot be written;
  // the file is then left as it was.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  std::string path_;
};

// The integer rule of the settings file: "0x"/"0X" prefix of a longer text
// read as "$", leading blanks, one sign, decimal within the signed 32-bit
// range, or hex after "$", "x", "X" using all 32 bits; anything else gives
// `defaultValue`.
[[nodiscard]] int ParseIniInteger(const std::string& text, int defaultValue);

}  // namespace tessary
