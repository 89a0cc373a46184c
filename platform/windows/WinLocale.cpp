#include "WinLocale.h"

#include <windows.h>

#include "WinText.h"

namespace tessary::win {

namespace {
std::wstring LocaleText(LCTYPE type) {
  wchar_t buffer[64];
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 64);
  return length > 1 ? std::wstring(buffer, static_cast<std::size_t>(length - 1)) : std::wstring();
}

int LocaleNumber(LCTYPE type, int fallback) {
  DWORD value = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type | LOCALE_RETURN_NUMBER, reinterpret_cast<wchar_t*>(&value),
                     sizeof value / sizeof(wchar_t)) == 0)
    return fallback;
  return static_cast<int>(value);
}

// The field takes one character for each separator.
std::string FirstCharacter(const std::wstring& text) {
  if (text.empty()) return {};
  const std::size_t length = IS_HIGH_SURROGATE(text[0]) && text.size() > 1 ? 2 : 1;
  return Narrow(text.substr(0, length));
}
}  // namespace

TLocaleSettings TWinLocaleSource::Settings() const {
  TLocaleSettings settings;
  settings.CurrencyString = Narrow(LocaleText(LOCALE_SCURRENCY));
  settings.CurrencyFormat = LocaleNumber(LOCALE_ICURRENCY, 0);
  settings.CurrencyDecimals = LocaleNumber(LOCALE_ICURRDIGITS, 2);
  const std::string decimal = FirstCharacter(LocaleText(LOCALE_SDECIMAL));
  if (!decimal.empty()) settings.DecimalSeparator = decimal;
  settings.ThousandSeparator = FirstCharacter(LocaleText(LOCALE_STHOUSAND));
  return settings;
}

}  // namespace tessary::win
