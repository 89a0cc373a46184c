#pragma once
#include <cstdint>
#include <limits>

namespace tessary {

// Fixed-point number with four decimal places, held as a count of ten-thousandths.
using Currency = std::int64_t;

inline constexpr Currency kCurrencyScale = 10000;
inline constexpr Currency kMaxCurrency = std::numeric_limits<std::int64_t>::max();

}  // namespace tessary
