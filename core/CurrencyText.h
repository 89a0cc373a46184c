#pragma once
// Text forms of Currency values under the user's locale: pattern formatting,
// the general form and the text-to-Currency conversion. All exact, on the
// counts of ten-thousandths.

#include <limits>
#include <string>

#include "Currency.h"
#include "LocaleSettings.h"

namespace tessary {

inline constexpr Currency kMinCurrency = std::numeric_limits<std::int64_t>::min();

// Formats `value` with a pattern of up to three sections separated by ";"
// (positive and zero; negative; zero). In a section "0" is a digit place that
// is always written, "#" one written only when significant, the first "."
// the decimal point (the locale's separator), a "," before it turns on
// grouping by threes, text in single or double quotes and any other
// character is written as it stands. Rounding to the section's decimals is
// halves to even; a value that rounds to zero shows as zero, without "-".
// An empty chosen section gives the general form.
[[nodiscard]] std::string FormatCurr(const std::string& pattern, Currency value,
                                     const TLocaleSettings& locale);

// General form: "-" for negatives, the integer digits, and the fraction
// without trailing zeros after the decimal separator when there is one.
[[nodiscard]] std::string CurrToStr(Currency value, const TLocaleSettings& locale);

// Blanks, an optional sign, digits with at most one decimal separator, an
// optional exponent, blanks; rounded to four decimals, halves to even.
// Throws Error("'<text>' is not a valid floating point value") for any other
// form and for a value outside the Currency range; a text of more than 64
// characters is quoted as its first 32 and last 31 around an ellipsis.
[[nodiscard]] Currency StrToCurr(const std::string& text, const TLocaleSettings& locale);

}  // namespace tessary
