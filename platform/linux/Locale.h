#pragma once
// The user's number and currency settings on Linux, from the locale the
// environment names (LC_ALL, LC_NUMERIC / LC_MONETARY, LANG).

#include "LocaleSettings.h"

namespace tessary {

// Reads the settings without touching the process's global locale. A locale
// that is not installed reads as "C"; what "C" leaves unspecified falls back
// to two currency decimals with the symbol first.
[[nodiscard]] TLocaleSettings ReadUserLocale();

class UserLocaleSource : public ILocaleSource {
 public:
  // The environment does not change while the program runs: read once.
  UserLocaleSource() : settings_(ReadUserLocale()) {}
  [[nodiscard]] TLocaleSettings Settings() const override { return settings_; }

 private:
  TLocaleSettings settings_;
};

}  // namespace tessary
