// The whole-number field's behaviour: value and limits, the editor text, and
// the keys, clicks, focus changes and pastes a front-end forwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CurrencyText.h"
#include "Errors.h"
#include "QelStrUtils.h"
#include "Qelcurredit.h"

namespace tessary {
namespace {

// One whole unit as a Currency count; the cases show four implied decimals, so "1.23" is 12300 and
// 7 is 7 * kOne = 70000.
constexpr Currency kOne = kCurrencyScale;
// Key code the navigation test sends as Home, a key that moves the caret without editing.
constexpr int kVkHome = 36;

// Keys in a sequence: printable characters as themselves, '\b' Backspace,
// '\r' Enter, '\x1b' Escape, '\x03' Ctrl+C, '\x10' Ctrl+P, '\x7f' forward
// delete (a key without a character).
class NumEdit : public ::testing::Test {
 protected:
  // The locale member is declared before edit, so it is constructed first and can be handed to the
  // editor here.
  NumEdit() : edit(locale) {
    // Each change records the editor text at that moment, so a test can see intermediate texts
    // such as "0" before "-0".
    edit.OnChange = [this] {
      ++changes;
      changeTexts.push_back(edit.EditText());
    };
    // Messages are collected instead of shown, so tests compare the exact wording and order.
    edit.ShowInformation = [this](const std::string& text) { infos.push_back(text); };
    edit.Beep = [this] { ++beeps; };
    edit.RequestFocus = [this] { ++focusRequests; };
  }

  // Key down, character and key up, as one keystroke arrives.
  void Type(const std::string& keys) {
    for (const char k : keys) {
      // Only '\x7f' and '\b' map to named key codes; every other character sends its own byte as
      // the code, cast through unsigned char so bytes above 127 stay positive.
      int vk = k == '\x7f' ? kVkDelete : (k == '\b' ? kVkBack : static_cast<unsigned char>(k));
      edit.KeyDown(vk, 0);
      // Forward delete yields no character, so only KeyDown and KeyUp reach the field for it.
      if (k != '\x7f') {
        char32_t c = static_cast<unsigned char>(k);
        edit.KeyPress(c);
      }
      // KeyUp is always sent, since the field also acts on release (see the navigation test).
      edit.KeyUp(vk, 0);
    }
  }
  // Focus by keyboard: the whole text ends up selected.
  void Enter() { edit.FocusEnter(); }
  [[nodiscard]] bool CaretAtEnd() const {
    // Also true for empty text, where start and length are both zero.
    return edit.SelLength() == 0 && edit.SelStart() == edit.EditLength();
  }
  [[nodiscard]] bool AllSelected() const {
    return edit.SelStart() == 0 && edit.SelLength() == edit.EditLength();
  }
  // Beeps and focus requests are not reset; tests that count them start from the fixture's zero.
  void ClearRecords() {
    changes = 0;
    changeTexts.clear();
    infos.clear();
  }

  FixedLocaleSource locale;
  TQelCurrencyEdit edit;
  int changes = 0;
  std::vector<std::string> changeTexts;
  std::vector<std::string> infos;
  int beeps = 0;
  int focusRequests = 0;
};

// Defaults of the published currency field: two decimals, a dollar display format with a negative
// section, right alignment, beeping on and no length limit.
TEST_F(NumEdit, StartsAsConstructionSays) {
  EXPECT_EQ(edit.EditText(), "0.00");
  EXPECT_EQ(edit.DecimalPlaces(), 2);
  EXPECT_EQ(edit.DisplayFormat(), "$,0.00;-$,0.00");
  EXPECT_EQ(edit.DisplayText(), "$0.00");
  EXPECT_EQ(edit.Alignment(), TAlignment::taRightJustify);
  EXPECT_TRUE(edit.BeepOnError());
  EXPECT_EQ(edit.MaxLength(), 0);
  EXPECT_FALSE(edit.HasFocus());
}

// One row: the field's settings, the keys typed and what must show after.
struct KeyCase {
  const char* name;
  int decimals;
  Currency value;
  const char* keys;
  const char* text;
  Currency expected;
  // Expected NegativeEntry after the keys; it can be true while the value is zero, as with "-0".
  bool negative = false;
  // Messages expected in order; an empty list means none may appear.
  std::vector<std::string> infos = {};
  bool selectAll = true;  // focus by keyboard before typing
  // With both limits zero no bound applies and the entry limits are the largest count and its
  // negation.
  Currency minValue = 0;
  Currency maxValue = 0;
  // Zero means no limit on the number of characters.
  int maxLength = 0;
  // The selection left after the keys: by default all after a message,
  // else the caret at the end.
  enum class Sel { Auto, End, All } sel = Sel::Auto;
};

TEST_F(NumEdit, KeySequences) {
  // The rounding rows: 1235 at four decimals backspaced is 123.5 tenths, rounded to even 124
  // ("0.0124"); 1245 gives 124.5, also rounded to even 124. The digit rows shift the whole count
  // left, so "123" with two decimals becomes 1.23.
  const KeyCase cases[] = {
      {"digits shift in, whole numbers", 0, 0, "123", "123", 123 * kOne},
      {"backspace drops the last digit", 0, 0, "123\b", "12", 12 * kOne},
      {"digits enter the last decimal", 2, 0, "123", "1.23", 12300},
      {"backspace with decimals", 2, 0, "123\b", "0.12", 1200},
      {"backspace four decimals, halves to even", 4, 1235, "\b", "0.0124", 124, false, {}, false},
      {"backspace four decimals, down to even", 4, 1245, "\b", "0.0124", 124, false, {}, false},
      {"minus on zero shows -0", 0, 0, "-", "-0", 0, true, {}, false},
      {"then a digit counts negative", 0, 0, "-5", "-5", -5 * kOne, true, {}, false},
      {"minus again flips back", 0, 0, "-5-", "5", 5 * kOne, false, {}, false},
      {"backspace on -0 clears the sign", 0, 0, "-\b", "0", 0, false, {}, false},
      {"backspace to zero keeps the sign", 0, 0, "-5\b", "-0", 0, true, {}, false},
      {"point and letters do nothing", 2, 12300, ".a", "1.23", 12300, false, {}, false},
      {"forward delete does nothing", 0, 12 * kOne, "\x7f", "12", 12 * kOne, false, {}, false},
      {"ctrl+p removes a digit", 0, 12 * kOne, "\x10", "1", kOne, false, {}, false},
      {"enter only refreshes", 0, 12 * kOne, "\r", "12", 12 * kOne, false, {}, false},
      {"typed over all: digit", 0, 55 * kOne, "7", "7", 7 * kOne},
      {"typed over all: digit, decimals", 2, 55 * kOne, "7", "0.07", 700},
      {"typed over all: letter", 2, 55 * kOne, "x", "0.00", 0},
      {"typed over all: backspace", 2, 55 * kOne, "\b", "0.00", 0},
      {"typed over all: minus", 2, 55 * kOne, "-", "0.00", 0},
      {"typed over all: ctrl+c", 0, 55 * kOne, "\x03", "0", 0},
      {"typed over all clears the sign", 0, -5 * kOne, "3", "3", 3 * kOne},
      {"escape selects all", 0, 55 * kOne, "\x1b" "1", "1", kOne, false, {}, false},
      {"max length", 0, 123 * kOne, "4", "123", 123 * kOne, false,
       {"Maximum value reached (3) digits"}, false, 0, 0, 3},
      {"max length counts the sign", 0, -12 * kOne, "4", "-12", -12 * kOne, true,
       {"Maximum value reached (3) digits"}, false, 0, 0, 3},
      {"upper limit", 0, 50 * kOne, "0", "50", 50 * kOne, false, {"Maximum value reached: 100"}, false,
       0, 100 * kOne},
      {"minus clamps to the lower limit", 0, 50 * kOne, "-", "-0", 0, true, {}, false, 0, 100 * kOne},
      // The refresh after the message rewrites "0" and "-0", which drops the selection.
      {"then a digit hits the lower limit", 0, 50 * kOne, "-5", "-0", 0, true,
       {"Minimum value reached: 0"}, false, 0, 100 * kOne, 0, KeyCase::Sel::End},
      {"a digit lands exactly on the lower limit", 0, 0, "-50", "-50", -50 * kOne, true, {}, false,
       -50 * kOne, 100 * kOne},
      {"a digit lands exactly on the smallest value", 4, -922337203685477580, "8",
       "-922337203685477.5808", kMinCurrency, true, {}, false, kMinCurrency, 0},
      {"min above max: a single 0 bound counts for digits", 0, 10 * kOne, "1", "10", 10 * kOne, false,
       {"Maximum value reached: 0"}, false, 10 * kOne, 0},
      {"largest value, four decimals", 4, 922337203685477580, "7", "922337203685477.5807",
       kMaxCurrency, false, {}, false},
      {"beyond the largest value", 4, 922337203685477580, "8", "92233720368547.7580",
       922337203685477580, false, {"Maximum value reached: 922337203685477.5807"}, false},
      {"below the negated largest value", 4, -922337203685477580, "8", "-92233720368547.7580",
       -922337203685477580, true, {"Minimum value reached: -922337203685477.5807"}, false},
      {"a sixteenth integer digit", 0, 100000000000000 * kOne, "0", "100000000000000",
       100000000000000 * kOne, false, {"Maximum value reached: 922337203685477.5807"}, false},
  };
  // Each row gets a fresh locale and field, so no value, limit or callback carries over to the
  // next row.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixedLocaleSource fixed;
    TQelCustomNumEdit field(fixed);
    std::vector<std::string> shown;
    field.ShowInformation = [&](const std::string& text) { shown.push_back(text); };
    // Decimals and length come before the value and the limits after it, so the limits then clamp
    // the stored value, as in the row with min 10 above max 0.
    field.SetDecimalPlaces(static_cast<std::uint8_t>(c.decimals));
    field.SetMaxLength(c.maxLength);
    field.SetValue(c.value);
    field.SetMinValue(c.minValue);
    field.SetMaxValue(c.maxValue);
    // Rows without FocusEnter type with no whole selection, so the type-over rule (any key clears
    // to zero first) does not apply.
    if (c.selectAll) field.FocusEnter();
    for (const char k : std::string(c.keys)) {
      int vk = k == '\x7f' ? kVkDelete : (k == '\b' ? kVkBack : static_cast<unsigned char>(k));
      field.KeyDown(vk, 0);
      if (k != '\x7f') {
        char32_t ch = static_cast<unsigned char>(k);
        field.KeyPress(ch);
        // The field consumes every character it handles by zeroing it, so the base editor never
        // inserts one itself.
        EXPECT_EQ(ch, U'\0');  // nothing reaches the base editor
      }
      field.KeyUp(vk, 0);
    }
    EXPECT_EQ(field.EditText(), c.text);
    EXPECT_EQ(field.Value(), c.expected);
    EXPECT_EQ(field.NegativeEntry(), c.negative);
    EXPECT_EQ(shown, c.infos);
    // Auto expects the whole text selected exactly when a message was expected.
    const bool all = c.sel == KeyCase::Sel::All || (c.sel == KeyCase::Sel::Auto && !c.infos.empty());
    if (all) {
      EXPECT_EQ(field.SelLength(), field.EditLength());
    } else {
      // At the end of the display text, which may be shorter than the editor text.
      EXPECT_EQ(field.SelStart(), std::min(Utf8Length(field.DisplayText()), field.EditLength()));
      EXPECT_EQ(field.SelLength(), 0);
    }
  }
}

TEST_F(NumEdit, CaretAtTheEndAfterEveryKey) {
  edit.SetDecimalPlaces(0);
  Enter();
  // Keyboard focus selects everything, so the first digit replaces the text rather than shifting
  // in.
  EXPECT_TRUE(AllSelected());
  const char* shown[] = {"1", "12", "123"};
  for (int i = 0; i < 3; ++i) {
    Type(std::string(1, static_cast<char>('1' + i)));
    EXPECT_EQ(edit.EditText(), shown[i]);
    EXPECT_TRUE(CaretAtEnd());
  }
  Type("\b");
  EXPECT_EQ(edit.EditText(), "12");
  EXPECT_TRUE(CaretAtEnd());
}

TEST_F(NumEdit, NavigationKeysMoveTheCaretOnlyUntilReleased) {
  edit.SetDecimalPlaces(0);
  edit.SetValue(123 * kOne);
  int home = kVkHome;
  edit.KeyDown(home, 0);
  // The field is told nothing of the move here; only the caret is set, as the base editor would.
  edit.SetCaret(0);  // what the base editor does with Home
  EXPECT_EQ(edit.SelStart(), 0);
  // Releasing the key puts the caret back at the end of the text.
  edit.KeyUp(home, 0);
  EXPECT_TRUE(CaretAtEnd());
  edit.SetSelection(1, 1);  // shift+arrow selected a part
  // A partial selection left by a navigation key is widened to the whole text on release.
  edit.KeyUp(home, ssShift);
  EXPECT_TRUE(AllSelected());
}

TEST_F(NumEdit, PartlySelectedTextIsNotReplaced) {
  edit.SetDecimalPlaces(0);
  edit.SetValue(12 * kOne);
  // Only a whole selection triggers replacement; a partial one is ignored and the digit is
  // appended.
  edit.SetSelection(0, 1);
  Type("3");
  EXPECT_EQ(edit.EditText(), "123");
  EXPECT_TRUE(CaretAtEnd());
}

TEST_F(NumEdit, LimitHandlerSeesTheCandidateAndCanHandleIt) {
  edit.SetDecimalPlaces(0);
  edit.SetMinValue(0);
  edit.SetMaxValue(100 * kOne);
  edit.SetValue(50 * kOne);
  Currency limit = -1;
  Currency candidate = -1;
  // The handler receives the crossed limit and the would-be value; setting handled suppresses the
  // message and the selection of all text.
  edit.OnMaxExceeded = [&](TQelCustomNumEdit& sender, Currency l, Currency v, bool& handled) {
    EXPECT_EQ(&sender, &edit);
    limit = l;
    candidate = v;
    handled = true;
  };
  Type("0");
  EXPECT_EQ(limit, 100 * kOne);
  // 50 with the digit 0 shifted in gives the candidate 500, above the limit 100.
  EXPECT_EQ(candidate, 500 * kOne);
  EXPECT_TRUE(infos.empty());
  EXPECT_EQ(edit.Value(), 50 * kOne);
  EXPECT_TRUE(CaretAtEnd());  // nothing selected when handled
}

TEST_F(NumEdit, CandidateBeyondTheRangeIsReportedAsTheSmallestCount) {
  edit.SetDecimalPlaces(0);
  // 922337203685477 with another 9 would need 16 integer digits, beyond the largest count, so the
  // candidate cannot be formed.
  edit.SetValue(922337203685477 * kOne);
  Currency candidate = 0;
  bool called = false;
  edit.OnMaxExceeded = [&](TQelCustomNumEdit&, Currency, Currency v, bool&) {
    called = true;
    candidate = v;
  };
  Type("9");
  EXPECT_TRUE(called);
  // The unrepresentable candidate is passed as kMinCurrency instead of a wrapped value.
  EXPECT_EQ(candidate, kMinCurrency);
  EXPECT_EQ(infos, std::vector<std::string>{"Maximum value reached: 922337203685477.5807"});
}

TEST_F(NumEdit, SignAndValueDisagreeingNeverOverflow) {
  // A paste stores a negative value without NegativeEntry. The candidate of
  // the next digit is in range, but the value it would store is positive and
  // beyond the largest count: refused like a crossed upper limit.
  edit.SetDecimalPlaces(4);
  Enter();
  // The pasted text reads as a negative value, but the paste leaves NegativeEntry false.
  ASSERT_NO_THROW(edit.Paste("-92233720368547.7580"));
  EXPECT_FALSE(edit.NegativeEntry());
  Currency reported = 0;
  edit.OnMaxExceeded = [&](TQelCustomNumEdit&, Currency, Currency v, bool&) { reported = v; };
  Type("9");
  EXPECT_EQ(reported, kMinCurrency);
  // The refused digit leaves the pasted value unchanged.
  EXPECT_EQ(edit.Value(), -922337203685477580);
  EXPECT_EQ(infos, std::vector<std::string>{"Maximum value reached: 922337203685477.5807"});

  // Negating the smallest count gives the largest.
  edit.SetValue(kMinCurrency);
  EXPECT_EQ(edit.EditText(), "-922337203685477.5808");
  // The caret is placed rather than all selected, so the minus flips the sign instead of clearing
  // to zero.
  edit.SetCaret(99);
  Type("-");
  // Negation saturates: the smallest count has no positive twin, so it becomes the largest.
  EXPECT_EQ(edit.EditText(), "922337203685477.5807");
  EXPECT_EQ(edit.Value(), kMaxCurrency);
}

TEST_F(NumEdit, RefreshWritesMinusZeroWithTwoChanges) {
  edit.SetDecimalPlaces(0);
  edit.SetValue(-5 * kOne);
  edit.SetCaret(99);
  ClearRecords();
  Type("\b");  // -5 becomes 0 with the sign kept
  // The backspace first writes "0", then the refresh with the kept sign rewrites it as "-0",
  // giving two changes.
  EXPECT_EQ(changeTexts, (std::vector<std::string>{"0", "-0"}));
  EXPECT_EQ(edit.DisplayText(), "-$0.00");
}

TEST_F(NumEdit, SettingTheValue) {
  edit.SetDecimalPlaces(0);
  ClearRecords();
  edit.SetValue(60 * kOne);
  EXPECT_EQ(edit.EditText(), "60");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(edit.WholeValue(), 60);
  // Setting the value already stored fires no change.
  edit.SetValue(60 * kOne);
  EXPECT_EQ(changes, 1);

  edit.SetValue(-7 * kOne);
  // The sign flag follows a value set in code, unlike the paste case above.
  EXPECT_TRUE(edit.NegativeEntry());
  edit.SetValue(3 * kOne);
  EXPECT_FALSE(edit.NegativeEntry());
}

TEST_F(NumEdit, WholeValueTruncatesAndKeepsThe32LowBits) {
  edit.SetDecimalPlaces(1);
  edit.SetValue(599000);
  // 599000 with one decimal is 59.9; WholeValue truncates toward zero to 59, and -59.9 to -59.
  EXPECT_EQ(edit.WholeValue(), 59);
  edit.SetValue(-599000);
  EXPECT_EQ(edit.WholeValue(), -59);
  edit.SetDecimalPlaces(0);
  // 2^32 + 5 whole units keep only their low 32 bits, leaving 5.
  edit.SetValue((Currency{1} << 32) * kOne + 5 * kOne);
  EXPECT_EQ(edit.WholeValue(), 5);
}

TEST_F(NumEdit, LimitsClampStoredValues) {
  edit.SetMinValue(10 * kOne);  // with MaxValue 0 only the lower bound applies
  edit.SetValue(5 * kOne);
  // 5 is below the lower bound 10, so 10 is stored; with max 0 there is no upper bound and 500
  // stays.
  EXPECT_EQ(edit.Value(), 10 * kOne);
  edit.SetValue(500 * kOne);
  EXPECT_EQ(edit.Value(), 500 * kOne);

  edit.SetMaxValue(100 * kOne);  // the stored value is clamped anew
  // Setting a limit clamps the value already stored, here 500 down to 100.
  EXPECT_EQ(edit.Value(), 100 * kOne);
  edit.SetValue(-3 * kOne);
  EXPECT_EQ(edit.Value(), 10 * kOne);

  edit.SetMinValue(0);
  edit.SetMaxValue(-20 * kOne);  // min 0 > max: only the upper bound applies
  EXPECT_EQ(edit.ClampToLimits(-50 * kOne), -50 * kOne);
  EXPECT_EQ(edit.ClampToLimits(50 * kOne), -20 * kOne);
  edit.SetMinValue(5 * kOne);  // both bounds set, crossed: no clamping
  EXPECT_EQ(edit.ClampToLimits(50 * kOne), 50 * kOne);
  // Even when crossed, the upper entry limit reports the set maximum.
  EXPECT_EQ(edit.UpperEntryLimit(), -20 * kOne);
  edit.SetMinValue(0);
  edit.SetMaxValue(0);
  // With no limits typing may reach either end of the count range, but the lower entry limit is
  // the negated largest count, not kMinCurrency.
  EXPECT_EQ(edit.UpperEntryLimit(), kMaxCurrency);
  EXPECT_EQ(edit.LowerEntryLimit(), -kMaxCurrency);
}

TEST_F(NumEdit, ReadingTheValueParsesTheEditorText) {
  const struct {
    const char* text;
    Currency expected;
  } cases[] = {
      {"", 0}, {"   ", 0}, {"-", 0}, {" 1,234 ", 1234 * kOne}, {"12.5", 125000}, {"-0.5e1", -5 * kOne},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Empty, blank and a bare minus read as zero; the thousands separator is dropped and an
    // exponent is accepted, so "-0.5e1" is -5.
    edit.EditorTextChanged(c.text);
    EXPECT_EQ(edit.Value(), c.expected);
    EXPECT_EQ(edit.EditText(), c.text);  // reading never rewrites the text
  }
  // Text that does not convert reads as MinValue, silently; a value that
  // does is clamped.
  edit.SetMinValue(7 * kOne);
  edit.SetMaxValue(100 * kOne);
  edit.EditorTextChanged("junk");
  // "junk" does not convert, so the value is MinValue 7 with no message; "1e9" converts and is
  // clamped to 100.
  EXPECT_EQ(edit.Value(), 7 * kOne);
  edit.EditorTextChanged("1e9");
  EXPECT_EQ(edit.Value(), 100 * kOne);
  EXPECT_TRUE(infos.empty());
}

TEST_F(NumEdit, DecimalPlacesAboveFourAreRefused) {
  edit.SetValue(12345);
  edit.SetDecimalPlaces(5);
  EXPECT_EQ(infos, std::vector<std::string>{"Decimal places must be between 0 and 4"});
  // A refused setting keeps the previous two decimals and shows the range message.
  EXPECT_EQ(edit.DecimalPlaces(), 2);
  edit.SetDecimalPlaces(4);
  // 12345 shows as "1.2345" with four decimals and as "1" with none.
  EXPECT_EQ(edit.EditText(), "1.2345");
  edit.SetDecimalPlaces(0);
  EXPECT_EQ(edit.EditText(), "1");
}

TEST_F(NumEdit, DisplayTextAndCaretAfterClick) {
  edit.SetValue(-12345670);
  // -12345670 is -1234.567; the default format groups thousands, adds the symbol and rounds to two
  // places, while an empty format shows the plain number.
  EXPECT_EQ(edit.DisplayText(), "-$1,234.57");
  edit.SetDisplayFormat("");
  EXPECT_EQ(edit.DisplayText(), "-1234.567");
  edit.SetDisplayFormat("0");
  edit.SetValue(12300);
  EXPECT_EQ(edit.EditText(), "1.23");
  // The caret lands at the length of the shorter display text.
  edit.SetSelection(0, 0);
  // A click with no selection puts the caret at the display length, 1 for "1"; a click on a
  // partial selection selects everything.
  edit.Click();
  EXPECT_EQ(edit.SelStart(), 1);
  edit.SetSelection(1, 2);
  edit.Click();
  EXPECT_TRUE(AllSelected());
}

TEST_F(NumEdit, ResizeScrollsBackToTheStart) {
  edit.SetCaret(3);
  // With no selection the caret goes to the start; a partial selection becomes the whole text.
  edit.Resize();
  EXPECT_EQ(edit.SelStart(), 0);
  EXPECT_EQ(edit.SelLength(), 0);
  edit.SetSelection(1, 1);
  edit.Resize();
  EXPECT_TRUE(AllSelected());
}

TEST_F(NumEdit, ReadOnlyLeavesCharactersToTheBaseEditor) {
  edit.SetReadOnly(true);
  edit.SetCaret(99);
  char32_t c = U'5';
  // Read-only hands the character on unchanged and the text stays; pasting is ignored too.
  edit.KeyPress(c);
  EXPECT_EQ(c, U'5');
  EXPECT_EQ(edit.EditText(), "0.00");
  edit.Paste("9");
  EXPECT_EQ(edit.EditText(), "0.00");
}

TEST_F(NumEdit, KeyPressHandlerMayChangeOrCancel) {
  edit.SetDecimalPlaces(0);
  edit.SetCaret(99);
  // The handler runs before the field: it may replace the character or zero it to cancel.
  edit.OnKeyPress = [](char32_t& c) {
    if (c == U'a') c = U'4';
    if (c == U'x') c = 0;
  };
  Type("a");
  EXPECT_EQ(edit.EditText(), "4");
  Enter();
  // A zeroed character is dropped before the type-over rule, so the selected "4" survives.
  Type("x");  // cancelled: not even the whole-text rule applies
  EXPECT_EQ(edit.EditText(), "4");
}

TEST_F(NumEdit, RefusedCharactersBeepOnlyWhenAFieldRefusesThem) {
  struct DigitsOnly : TQelCustomNumEdit {
    using TQelCustomNumEdit::TQelCustomNumEdit;
    // A field that refuses characters beeps for each refusal while BeepOnError is on.
    [[nodiscard]] bool AcceptsChar(char32_t c) const override { return c >= U'0' && c <= U'9'; }
  };
  DigitsOnly field(locale);
  int fieldBeeps = 0;
  field.Beep = [&] { ++fieldBeeps; };
  field.SetCaret(99);
  char32_t c = U'z';
  field.KeyPress(c);
  EXPECT_EQ(fieldBeeps, 1);
  field.SetBeepOnError(false);
  c = U'z';
  field.KeyPress(c);
  EXPECT_EQ(fieldBeeps, 1);
  // The published field accepts everything and never beeps.
  edit.SetCaret(99);
  // The published field accepts every character, so even 'z' and '.' make no beep.
  Type("z.");
  EXPECT_EQ(beeps, 0);
}

TEST_F(NumEdit, FocusEnterAndExit) {
  int enters = 0;
  int exits = 0;
  edit.OnEnter = [&] { ++enters; };
  edit.OnExit = [&] { ++exits; };
  edit.SetValue(12300);
  Enter();
  EXPECT_TRUE(edit.HasFocus());
  EXPECT_TRUE(AllSelected());
  EXPECT_EQ(enters, 1);

  edit.FocusExit();
  EXPECT_FALSE(edit.HasFocus());
  // Leaving focus moves the caret back to the start.
  EXPECT_EQ(edit.SelStart(), 0);
  EXPECT_EQ(exits, 1);
}

TEST_F(NumEdit, FocusExitWithTextThatDoesNotConvert) {
  edit.SetValue(12300);
  Enter();
  edit.EditorTextChanged("1.2.3");
  // FocusExit throws for text that does not convert, then keeps focus, asks for it once and
  // selects all, leaving the text for correction.
  try {
    edit.FocusExit();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "'1.2.3' is not a valid floating point value");
  }
  EXPECT_TRUE(edit.HasFocus());
  EXPECT_EQ(focusRequests, 1);
  EXPECT_TRUE(AllSelected());
  EXPECT_EQ(edit.EditText(), "1.2.3");
}

TEST_F(NumEdit, PasteJunkBringsTheOldTextBack) {
  edit.SetDecimalPlaces(0);
  edit.SetValue(12 * kOne);
  edit.SetCaret(2);
  ClearRecords();
  try {
    // The paste inserts at the caret, giving "12  ab c "; the message quotes the text trimmed of
    // trailing blanks.
    edit.Paste("  ab c ");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "'12  ab c' is not a valid floating point value");
  }
  // The failed text is written and then the old text restored, so two changes are seen.
  EXPECT_EQ(changeTexts, (std::vector<std::string>{"12  ab c ", "12"}));
  EXPECT_EQ(edit.EditText(), "12");
  EXPECT_TRUE(AllSelected());
  EXPECT_EQ(focusRequests, 1);
  EXPECT_EQ(edit.Value(), 12 * kOne);
}

TEST_F(NumEdit, PasteKeepsTheTextAsPasted) {
  edit.SetDecimalPlaces(0);
  Enter();
  // The pasted text stays as typed, separator included, while the value reads 1234.
  edit.Paste("1,234");
  EXPECT_EQ(edit.EditText(), "1,234");
  EXPECT_EQ(edit.Value(), 1234 * kOne);
  EXPECT_TRUE(CaretAtEnd());
  // A single line, and no more than MaxLength leaves room for.
  edit.SetMaxLength(4);
  edit.SelectAll();
  // Only the first line is kept and cut to MaxLength, so "98765" becomes "9876".
  edit.Paste("98765\r\n1");
  EXPECT_EQ(edit.EditText(), "9876");
  // The next refresh writes the editing form again.
  Type("\r");
  EXPECT_EQ(edit.EditText(), "9876");
  edit.SelectAll();
  edit.Paste("1,234");
  // The comma counts toward MaxLength, so "1,234" is cut to "1,23"; the Enter refresh reads it as
  // 123 and writes the editing form.
  EXPECT_EQ(edit.EditText(), "1,23");
  Type("\r");
  EXPECT_EQ(edit.EditText(), "123");
}

TEST(NumEditLocale, SeparatorsComeFromTheLocale) {
  const FixedLocaleSource de(TLocaleSettings{"€", 3, 2, ",", "."});
  TQelCurrencyEdit edit(de);
  // The display format takes its symbol placement and separators from the locale.
  EXPECT_EQ(edit.DisplayFormat(), ",0.00 €;-,0.00 €");
  edit.SetValue(12345670);
  // The editing form uses the locale's decimal comma, and the display text adds its dot for
  // thousands.
  EXPECT_EQ(edit.EditText(), "1234,57");
  EXPECT_EQ(edit.DisplayText(), "1.234,57 €");
  edit.EditorTextChanged("1.234,5");
  EXPECT_EQ(edit.Value(), 12345000);
  // "." is never a decimal key, whatever the separator.
  edit.SetCaret(99);
  char32_t c = U'.';
  edit.KeyPress(c);
  EXPECT_EQ(edit.EditText(), "1.234,5");

  // Equal separators are not removed before the conversion.
  const FixedLocaleSource same(TLocaleSettings{"$", 0, 2, ",", ","});
  TQelCustomNumEdit field(same);
  // With both separators the same, the comma is not dropped as a thousands mark and reads as the
  // decimal point: "1,5" is 1.5, 15000.
  field.EditorTextChanged("1,5");
  EXPECT_EQ(field.Value(), 15000);
}

}  // namespace
}  // namespace tessary
