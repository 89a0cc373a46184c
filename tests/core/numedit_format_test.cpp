// Text forms of the whole-number field: pattern formatting, the general form,
// the text-to-Currency conversion and the string routines.
#include <gtest/gtest.h>

#include "CurrencyText.h"
#include "Errors.h"
#include "QelStrUtils.h"
#include "Qelcurredit.h"

namespace tessary {
namespace {

const TLocaleSettings kUs{};  // "$", position 0, 2 decimals, "." and ","
// Fields follow the order in the kUs comment: currency string, position, decimals, decimal point
// and group separator. Position 3 puts the symbol after the amount with a space, as the
// StandardDisplayFormat cases show.
const TLocaleSettings kDe{"€", 3, 2, ",", "."};
const TLocaleSettings kFr{"€", 3, 2, ",", "\u202f"};  // narrow no-break space groups

// The locale defaults to kUs, so most rows give only a pattern, a count and the text expected.
struct FormatCase {
  const char* pattern;
  // A count in ten-thousandths: 12345 is 1.2345, as CurrToStr shows.
  Currency value;
  const char* expected;
  const TLocaleSettings* locale = &kUs;
};

// Rounding is half to even at the pattern's last place: 12250 is 1.225 and gives "1.22", while
// 12350 gives "1.24". A value that rounds to zero shows no sign, and under a three-section pattern
// it takes the zero section, as -1 does. An empty negative section falls back to the first with a
// minus sign; an empty pattern, or an empty first section, gives the general form.
TEST(FormatCurr, PatternsGroupingAndHalvesToEven) {
  const FormatCase cases[] = {
      // digit places and rounding, halves to even
      {"0", 12345, "1"},
      {"0", 25000, "2"},
      {"0", 35000, "4"},
      {"0", -25000, "-2"},
      {"0", -5000, "0"},  // rounds to zero: no "-0"
      {"0", 4999, "0"},
      {"0.00", 12345, "1.23"},
      {"0.00", 12250, "1.22"},
      {"0.00", 12350, "1.24"},
      {"0.00", 12251, "1.23"},
      {"0.0000", 1, "0.0001"},
      {"0.000000", 12345, "1.234500"},
      {"000", 50000, "005"},
      {"#", 0, ""},
      {"#0.00", 5000, "0.50"},
      {".00", 5000, ".50"},
      {".00", 55000, "5.50"},
      {"0.##", 15000, "1.5"},
      {"0.##", 10000, "1"},
      {"0.##", 10050, "1"},
      {"0.0#", 10000, "1.0"},
      // grouping by threes with the locale's separator
      {",0.00", 12345678910, "1,234,567.89"},
      {"#,##0", 12340000, "1,234"},
      {"#,##0", 9990000, "999"},
      {"#,##0", 0, "0"},
      {"#,##0", -12340000, "-1,234"},
      {",0", 10000000000000, "1,000,000,000"},
      {",0.00", 12345678910, "1.234.567,89", &kDe},
      {",0.00", 12345678910, "1\u202f234\u202f567,89", &kFr},
      {",0.0000", kMaxCurrency, "922,337,203,685,477.5807"},
      {"0.0000", kMinCurrency, "-922337203685477.5808"},
      {"0", kMaxCurrency, "922337203685478"},
      {"0", kMinCurrency, "-922337203685478"},
      // sections, literal text and quotes
      {"$,0.00;-$,0.00", -12345000, "-$1,234.50"},
      {"$0", -50000, "-$5"},
      {"0.00;(0.00);zero", -50000, "(5.00)"},
      {"0.00;(0.00);zero", 0, "zero"},
      {"0.00;(0.00);zero", 50000, "5.00"},
      {"0.00;(0.00);zero", -1, "zero"},
      {"0;;", -50000, "-5"},
      {"0 'pcs;'", 50000, "5 pcs;"},
      {"\"#\"0", 50000, "#5"},
      {"0.0.0", 15000, "1.5.0"},  // only the first "." is the point
      {"", 15000, "1.5"},
      {";x", 15000, "1.5"},
  };
  for (const FormatCase& c : cases) {
    // The raw count goes in the trace, since the pattern alone would not show which value failed.
    SCOPED_TRACE(std::string(c.pattern) + " / " + std::to_string(c.value));
    EXPECT_EQ(FormatCurr(c.pattern, c.value, *c.locale), c.expected);
  }
}

// The general form prints up to four decimals, drops trailing zeros, never groups, and uses the
// locale's decimal point.
TEST(CurrToStr, GeneralForm) {
  EXPECT_EQ(CurrToStr(0, kUs), "0");
  EXPECT_EQ(CurrToStr(12345, kUs), "1.2345");
  EXPECT_EQ(CurrToStr(10000, kUs), "1");
  EXPECT_EQ(CurrToStr(12340000000, kUs), "1234000");  // no grouping
  EXPECT_EQ(CurrToStr(-5000, kUs), "-0.5");
  EXPECT_EQ(CurrToStr(-5000, kDe), "-0,5");
  EXPECT_EQ(CurrToStr(kMaxCurrency, kUs), "922337203685477.5807");
  EXPECT_EQ(CurrToStr(kMinCurrency, kUs), "-922337203685477.5808");
}

// Exponents move the point before rounding, and rounding is half to even on the fifth decimal:
// "1.5E-2" is 0.015, which gives 150, and "0.00015" gives 2. Spaces around the number are allowed.
TEST(StrToCurr, AcceptedForms) {
  const struct {
    const char* text;
    Currency expected;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"  12  ", 120000},
      {"+1.5", 15000},
      {"-1.5", -15000},
      {".5", 5000},
      {"5.", 50000},
      {"1e3", 10000000},
      {"1.5E-2", 150},
      {"25e+0", 250000},
      {"0.00005", 0},      // half a count, to even
      {"0.00015", 2},      // one and a half, to even
      {"0.00025", 2},
      {"0.000250001", 3},  // above half
      {"-0.00015", -2},
      {"0000000000000000000000000001", 10000},
      {"1.00000000000000000000000000000", 10000},
      {"922337203685477.5807", kMaxCurrency},
      {"922337203685477.58074", kMaxCurrency},
      {"-922337203685477.5808", kMinCurrency},
      {"92233720368547758.07e-2", kMaxCurrency},
      {"1e-99999", 0},
      {"0e99999999999999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToCurr(c.text, kUs), c.expected);
  }
  // kDe reads "," as its point.
  EXPECT_EQ(StrToCurr("1,5", kDe), 15000);
}

// A tab is no blank, and a group separator such as "1,5" under kUs is refused. The overflow cases
// are one past kMaxCurrency, a value rounding past it, and "1e16", far above the largest amount of
// about 9.22e14.
TEST(StrToCurr, RefusedFormsNameTheText) {
  const char* bad[] = {"",   " ",    "abc", "1.2.3", "1e",  "1e+", "--1", "1 2", "\t1",
                       ".",  "-",    "e5",  "1,5",   "1.5 x", "0x10",
                       "922337203685477.5808",  "-922337203685477.5809",
                       "922337203685477.58075",  // rounds up past the largest count
                       "1e16", "10000000000000000000000"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      (void)StrToCurr(text, kUs);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
    }
  }
  // Under kDe "." is not the point, so "1.5" is refused.
  EXPECT_THROW((void)StrToCurr("1.5", kDe), Error);
}

// Text of up to 64 characters is quoted whole. Longer text keeps its first 32 characters, an
// ellipsis and its last 31, counted in characters, not bytes: the 65-character "<…>" case keeps
// "<" plus 31 x's, then 30 x's plus ">".
TEST(StrToCurr, ALongTextIsQuotedByItsStartAndItsEnd) {
  const std::string e = "\u00e9";  // two bytes, one character
  std::string accents;
  for (int i = 0; i < 70; ++i) accents += e;
  std::string accentsQuoted;
  for (int i = 0; i < 32; ++i) accentsQuoted += e;
  accentsQuoted += "\u2026";
  for (int i = 0; i < 31; ++i) accentsQuoted += e;
  const struct {
    std::string text, quoted;
  } cases[] = {
      {std::string(64, 'x'), std::string(64, 'x')},
      {"<" + std::string(63, 'x') + ">", "<" + std::string(31, 'x') + "\u2026" + std::string(30, 'x') + ">"},
      {std::string(2 << 20, '9') + "x", std::string(32, '9') + "\u2026" + std::string(30, '9') + "x"},
      {accents, accentsQuoted},
  };
  for (const auto& c : cases) {
    try {
      (void)StrToCurr(c.text, kUs);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      const std::string message = error.what();
      // Even the 2,097,152-byte input (2 << 20 nines plus "x") must give a message under 300
      // bytes.
      ASSERT_LT(message.size(), 300u);
      EXPECT_EQ(message, "'" + c.quoted + "' is not a valid floating point value");
    }
  }
}

// The general form keeps all four decimals, so the round trip is exact, down to both limits and in
// either locale.
TEST(StrToCurr, GeneralFormRoundTrips) {
  const Currency values[] = {0, 1, -1, 9999, 10000, -123456789, kMaxCurrency, kMinCurrency,
                             kMaxCurrency - 1, kMinCurrency + 1};
  for (const Currency v : values) {
    EXPECT_EQ(StrToCurr(CurrToStr(v, kUs), kUs), v);
    EXPECT_EQ(StrToCurr(CurrToStr(v, kDe), kDe), v);
  }
}

TEST(QelStrUtils, BlanksOnlyAndCharacters) {
  EXPECT_EQ(TrimLeadingSpaces("  a b  "), "a b  ");
  EXPECT_EQ(TrimTrailingSpaces("  a b  "), "  a b");
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("\t a \t"), "\t a \t");  // only code 32 is a blank
  EXPECT_EQ(TrimSpaces("   "), "");
  EXPECT_EQ(RemoveChar("1,234,567", ","), "1234567");
  EXPECT_EQ(RemoveChar("1\u202f234", "\u202f"), "1234");
  EXPECT_EQ(RemoveChar("1,2", ""), "1,2");
  EXPECT_EQ(RepeatChar('0', 3), "000");
  EXPECT_EQ(RepeatChar('0', 0), "");
  EXPECT_EQ(RepeatChar('0', -2), "");
  EXPECT_EQ(Utf8Length("1\u202f234"), 5);
  EXPECT_EQ(Utf8Offset("1\u202f234", 2), 4u);
  EXPECT_EQ(Utf8Offset("12", 9), 2u);
}

// Position 7, outside 0 to 3, gives no symbol. Zero decimals still leave the point: "$,0.;-$,0.".
// The plain number field starts with an empty format.
TEST(StandardDisplayFormat, FollowsTheCurrencyPosition) {
  const struct {
    int position;
    int decimals;
    const char* expected;
  } cases[] = {
      {0, 2, "$,0.00;-$,0.00"},   {1, 2, ",0.00$;-,0.00$"}, {2, 2, "$ ,0.00;-$ ,0.00"},
      {3, 2, ",0.00 $;-,0.00 $"}, {7, 2, ",0.00;-,0.00"},   {0, 0, "$,0.;-$,0."},
      {0, 3, "$,0.000;-$,0.000"},
  };
  for (const auto& c : cases) {
    TLocaleSettings settings;
    settings.CurrencyFormat = c.position;
    settings.CurrencyDecimals = c.decimals;
    const FixedLocaleSource locale(settings);
    TQelCurrencyEdit edit(locale);
    EXPECT_EQ(edit.StandardDisplayFormat(), c.expected);
    EXPECT_EQ(edit.DisplayFormat(), c.expected);  // what the field starts with
  }
  const FixedLocaleSource us;
  TQelCustomNumEdit plain(us);
  EXPECT_EQ(plain.StandardDisplayFormat(), "");
  EXPECT_EQ(plain.DisplayFormat(), "");
}

// Centring takes (width − text) / 2 and ignores the inset: (100 − 31) / 2 = 34.5 gives 34, and (20
// − 31) / 2 = −5.5 gives −5. Right alignment gives 66, one less than 100 − 30 − 3.
TEST(DisplayTextX, AlignmentAndInsets) {
  EXPECT_EQ(DisplayTextX(TAlignment::taLeftJustify, 100, 30, 3), 3);
  EXPECT_EQ(DisplayTextX(TAlignment::taRightJustify, 100, 30, 3), 66);
  EXPECT_EQ(DisplayTextX(TAlignment::taCenter, 100, 31, 3), 34);
  EXPECT_EQ(DisplayTextX(TAlignment::taCenter, 20, 31, 3), -5);  // truncated toward zero
}

}  // namespace
}  // namespace tessary
