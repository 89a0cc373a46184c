#pragma once
// Small helpers shared by the Windows tests.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tessary::wintest {

inline std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

inline std::vector<std::string> SplitList(const std::string& text, char separator = ',') {
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, separator);)
    if (!item.empty()) items.push_back(item);
  return items;
}

// A path of the build (a Unix path) as Wine's programs see it: drive Z: is "/".
inline std::string WinePath(std::string path) {
  if (path.empty() || path.front() != '/') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

}  // namespace tessary::wintest
