#pragma once
// Text conversions between the core's UTF-8 and the Windows API's UTF-16 and
// ANSI code page.

#include <string>
#include <string_view>

namespace tessary::win {

[[nodiscard]] std::wstring Widen(std::string_view utf8);
[[nodiscard]] std::string Narrow(std::wstring_view wide);

// Text in the system's ANSI code page to UTF-8 and back. ToAnsi sets
// `lossless` to false when some character has no ANSI form.
[[nodiscard]] std::string AnsiToUtf8(std::string_view ansi);
[[nodiscard]] std::string Utf8ToAnsi(std::string_view utf8, bool* lossless = nullptr);

// The system's message for an error code, without its line break.
[[nodiscard]] std::string SystemErrorText(unsigned long code);

}  // namespace tessary::win
