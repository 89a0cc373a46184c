// Provisional settings file layer: plain reading and in-place writing.
#include "IniFile.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "Errors.h"

namespace tessary {

namespace {
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  std::string current;
  for (const auto& raw : ReadLines(path_)) {
    const std::string line = Trim(raw);
    if (!line.empty() && line.front() == '[' && line.back() == ']') {
      current = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    const auto eq = line.find('=');
    if (current == section && eq != std::string::npos && Trim(line.substr(0, eq)) == key)
      return Trim(line.substr(eq + 1)).substr(0, 2047);
  }
  return defaultValue;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
  return ParseIniInteger(ReadString(section, key, ""), defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  auto lines = ReadLines(path_);
  std::string current;
  std::size_t sectionEnd = lines.size();
  bool inSection = false, found = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]);
    if (!line.empty() && line.front() == '[' && line.back() == ']') {
      if (inSection) { sectionEnd = i; inSection = false; }
      current = Trim(line.substr(1, line.size() - 2));
      if (current == section) { inSection = true; sectionEnd = lines.size(); }
      continue;
    }
    const auto eq = line.find('=');
    if (inSection && eq != std::string::npos && Trim(line.substr(0, eq)) == key) {
      lines[i] = key + "=" + value;
      found = true;
      break;
    }
  }
  if (!found) {
    bool haveSection = false;
    for (const auto& l : lines) haveSection = haveSection || Trim(l) == "[" + section + "]";
    if (haveSection) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), key + "=" + value);
    } else {
      lines.push_back("[" + section + "]");
      lines.push_back(key + "=" + value);
    }
  }
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  for (const auto& l : lines) out << l << "\r\n";
  out.close();
  if (!out) throw Error("Unable to write to " + path_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

int ParseIniInteger(const std::string& text, int defaultValue) {
  std::string s = text;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return defaultValue;
  unsigned base = 10;
  if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') { base = 16; ++i; }
  else if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) { base = 16; i += 2; }
  if (i >= s.size()) return defaultValue;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return defaultValue;
    v = v * base + d;
    if (v > 0xFFFFFFFFull) return defaultValue;
  }
  long long r;
  if (base == 16) {
    r = static_cast<int>(static_cast<unsigned>(v));
  } else {
    if (!negative && v > 2147483647ull) return defaultValue;
    if (negative && v > 2147483648ull) return defaultValue;
    r = static_cast<long long>(v);
  }
  if (negative) r = -r;
  return static_cast<int>(r);
}

}  // namespace tessary
