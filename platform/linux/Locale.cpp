#include "Locale.h"

#include <climits>
#include <clocale>
#include <locale.h>

namespace tessary {

namespace {

// The currency position code: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
int PositionCode(char precedes, char separated) {
  const bool before = precedes == CHAR_MAX || precedes != 0;
  const bool space = separated == 1;
  return (before ? 0 : 1) + (space ? 2 : 0);
}

}  // namespace

TLocaleSettings ReadUserLocale() {
  constexpr int kMask = LC_NUMERIC_MASK | LC_MONETARY_MASK;
  locale_t user = newlocale(kMask, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) user = newlocale(kMask, "C", static_cast<locale_t>(nullptr));
  TLocaleSettings s;
  if (user == static_cast<locale_t>(nullptr)) return s;

  // localeconv() answers for the calling thread's locale.
  const locale_t previous = uselocale(user);
  const lconv* lc = localeconv();
  s.DecimalSeparator = lc->decimal_point != nullptr && *lc->decimal_point != '\0' ? lc->decimal_point : ".";
  s.ThousandSeparator = lc->thousands_sep != nullptr ? lc->thousands_sep : "";
  s.CurrencyString = lc->currency_symbol != nullptr ? lc->currency_symbol : "";
  s.CurrencyDecimals = lc->frac_digits == CHAR_MAX ? 2 : lc->frac_digits;
  s.CurrencyFormat = PositionCode(lc->p_cs_precedes, lc->p_sep_by_space);
  uselocale(previous);
  freelocale(user);
  return s;
}

}  // namespace tessary
