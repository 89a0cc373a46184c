#pragma once
// The user's number and currency settings, as the text forms of the
// whole-number field need them. Each platform reads them its own way; tests
// use a fixed set.

#include <string>
#include <utility>

namespace tessary {

struct TLocaleSettings {
  std::string CurrencyString = "$";
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int CurrencyFormat = 0;
  int CurrencyDecimals = 2;
  // One character each, in UTF-8; the thousands separator may be empty.
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
};

class ILocaleSource {
 public:
  virtual ~ILocaleSource() = default;
  // The settings as they stand at the moment of the call.
  [[nodiscard]] virtual TLocaleSettings Settings() const = 0;
};

class FixedLocaleSource : public ILocaleSource {
 public:
  explicit FixedLocaleSource(TLocaleSettings settings = {}) : settings_(std::move(settings)) {}
  [[nodiscard]] TLocaleSettings Settings() const override { return settings_; }

 private:
  TLocaleSettings settings_;
};

// The source a field uses when it was given none. Until a front-end installs
// the user's locale it is a fixed set: "$" before the amount, two currency
// decimals, "." and ",".
[[nodiscard]] const ILocaleSource& DefaultLocaleSource();
// Installs `source` (kept by reference; must outlive its use) or, with
// nullptr, the fixed default again.
void SetDefaultLocaleSource(const ILocaleSource* source);

}  // namespace tessary
