#include "QelStrUtils.h"

namespace tessary {

std::string TrimLeadingSpaces(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string TrimTrailingSpaces(const std::string& s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string TrimSpaces(const std::string& s) { return TrimLeadingSpaces(TrimTrailingSpaces(s)); }

std::string RemoveChar(const std::string& s, const std::string& c) {
  if (c.empty()) return s;
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    const auto hit = s.find(c, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    pos = hit + c.size();
  }
  out.append(s, pos, std::string::npos);
  return out;
}

std::string RepeatChar(char c, int n) {
  return n <= 0 ? std::string() : std::string(static_cast<std::size_t>(n), c);
}

namespace {
bool IsContinuation(char b) { return (static_cast<unsigned char>(b) & 0xC0u) == 0x80u; }
}  // namespace

int Utf8Length(const std::string& s) {
  int n = 0;
  for (const char b : s)
    if (!IsContinuation(b)) ++n;
  return n;
}

std::size_t Utf8Offset(const std::string& s, int index) {
  if (index <= 0) return 0;
  int seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsContinuation(s[i])) continue;
    if (seen == index) return i;
    ++seen;
  }
  return s.size();
}

}  // namespace tessary
