#include "Qelcurredit.h"

#include <charconv>

namespace tessary {

namespace {
constexpr Currency kPow10[] = {1, 10, 100, 1000, 10000};

// Editing form: the value with exactly `places` decimals, halves to even.
std::string FormatEditing(Currency count, int places) {
  const Currency unit = kCurrencyScale / kPow10[places];
  // Round the count to a multiple of `unit`, halves to even, without overflow.
  Currency q = count / unit;
  Currency r = count % unit;
  const Currency twice = (r < 0 ? -r : r) * 2;
  if (twice > unit || (twice == unit && (q % 2) != 0)) q += (r < 0 ? -1 : 1);
  const bool negative = q < 0;
  // |q| fits: q is at most kMaxCurrency / 1 in magnitude.
  unsigned long long mag = negative ? 0ull - static_cast<unsigned long long>(q)
                                    : static_cast<unsigned long long>(q);
  std::string digits = std::to_string(mag);
  if (places > 0) {
    const auto p = static_cast<std::size_t>(places);
    if (digits.size() <= p) digits.insert(0, p + 1 - digits.size(), '0');
    digits.insert(digits.size() - p, ".");
  }
  return negative ? "-" + digits : digits;
}
}  // namespace

TQelCustomNumEdit::TQelCustomNumEdit() { RefreshEditText(); }

Currency TQelCustomNumEdit::Value() {
  ParseEditText();
  return value_;
}

void TQelCustomNumEdit::SetValue(Currency value) {
  if (value == value_) return;
  value_ = value;
  negativeEntry_ = value < 0;
  RefreshEditText();
}

std::int32_t TQelCustomNumEdit::WholeValue() {
  const Currency whole = Value() / kCurrencyScale;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

void TQelCustomNumEdit::SetDecimalPlaces(int places) {
  if (places >= 0 && places <= 4) decimalPlaces_ = places;
  RefreshEditText();
}

void TQelCustomNumEdit::RefreshEditText() {
  WriteEditText(FormatEditing(value_, decimalPlaces_));
  if (value_ == 0 && negativeEntry_) WriteEditText("-" + editText_);
}

void TQelCustomNumEdit::WriteEditText(const std::string& text) {
  if (text == editText_) return;
  editText_ = text;
  if (ViewChanged) ViewChanged();
  if (OnChange) OnChange();
}

void TQelCustomNumEdit::ParseEditText() {
  // Whole numbers only for now; an unreadable text reads as the lower bound.
  std::string s = editText_;
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty() || s == "-") {
    value_ = 0;
    return;
  }
  long long whole = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), whole);
  if (ec != std::errc{} || ptr != s.data() + s.size() || whole > kMaxCurrency / kCurrencyScale ||
      whole < -(kMaxCurrency / kCurrencyScale)) {
    value_ = minValue_;
    return;
  }
  value_ = whole * kCurrencyScale;
}

}  // namespace tessary
