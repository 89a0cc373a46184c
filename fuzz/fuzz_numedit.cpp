// Plays random sequences of keys, characters, pastes, focus changes and
// property writes on the whole-number field and checks it after each step.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "CurrencyText.h"
#include "Errors.h"
#include "QelStrUtils.h"
#include "Qelcurredit.h"

namespace {

using namespace tessary;

const FixedLocaleSource kLocales[] = {
    FixedLocaleSource(),
    FixedLocaleSource(TLocaleSettings{"€", 3, 2, ",", "."}),
    FixedLocaleSource(TLocaleSettings{"€", 3, 2, ",", "\u202f"}),
    FixedLocaleSource(TLocaleSettings{"kr", 1, 0, ",", ","}),
    FixedLocaleSource(TLocaleSettings{"", 9, 4, ".", ""}),
};

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Text(FuzzedDataProvider& in, const char* alphabet) {
  const std::string raw = in.ConsumeRandomLengthString(32);
  std::string out;
  const std::string a = alphabet;
  for (const char c : raw) out += a[static_cast<unsigned char>(c) % a.size()];
  return out;
}

Currency AnyCurrency(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegral<Currency>();
    case 1: return in.ConsumeIntegralInRange<Currency>(-1000, 1000) * kCurrencyScale;
    case 2: return in.ConsumeBool() ? kMaxCurrency - in.ConsumeIntegralInRange<Currency>(0, 100000)
                                    : kMinCurrency + in.ConsumeIntegralInRange<Currency>(0, 100000);
    default: return in.ConsumeIntegralInRange<Currency>(-100000, 100000);
  }
}

// Things a field must never stop being.
void CheckField(TQelCurrencyEdit& edit) {
  const TLocaleSettings locale = edit.Locale();
  Check(edit.SelStart() >= 0 && edit.SelLength() >= 0);
  Check(edit.SelStart() + edit.SelLength() <= edit.EditLength());
  Check(edit.DecimalPlaces() >= 0 && edit.DecimalPlaces() <= 4);
  (void)edit.DisplayText();
  const Currency v = edit.Value();
  Check(edit.WholeValue() ==
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v / kCurrencyScale))));
  // Every value survives its general form and its full editing form.
  Check(StrToCurr(CurrToStr(v, locale), locale) == v);
  Check(StrToCurr(FormatCurr("0.0000", v, locale), locale) == v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const FixedLocaleSource& locale = kLocales[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
  TQelCurrencyEdit edit(locale);
  bool handle = false;
  edit.ShowInformation = [](const std::string&) {};
  edit.Beep = [] {};
  edit.RequestFocus = [] {};
  // Like the interval field's change handler, read the value on every change.
  edit.OnChange = [&edit] { (void)edit.WholeValue(); };
  auto limitHandler = [&handle](TQelCustomNumEdit&, Currency, Currency, bool& handled) { handled = handle; };
  edit.OnMaxExceeded = limitHandler;
  edit.OnMinExceeded = limitHandler;

  for (int step = 0; step < 256 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 15)) {
      case 0:
      case 1:
      case 2: {  // a keystroke with its character
        static const char32_t kChars[] = {U'0', U'1', U'5', U'9', U'.', U'-', 8, 13, 27, 3, 16, 22, U'a', U' ', 0};
        char32_t c = in.ConsumeBool() ? kChars[in.ConsumeIntegralInRange<std::size_t>(0, 14)]
                                      : in.ConsumeIntegral<std::uint8_t>();
        int key = static_cast<int>(c);
        edit.KeyDown(key, 0);
        edit.KeyPress(c);
        edit.KeyUp(key, 0);
        break;
      }
      case 3: {  // a key without a character
        int key = in.ConsumeBool() ? kVkDelete : in.ConsumeIntegralInRange(0, 255);
        edit.KeyDown(key, ssShift);
        edit.KeyUp(key, 0);
        break;
      }
      case 4:
        try {
          edit.Paste(Text(in, "0123456789.,-+eE \r\n\xe2\x80\xafx"));
        } catch (const Error&) {
        }
        break;
      case 5:
        if (in.ConsumeBool()) {
          edit.FocusEnter();
        } else {
          const bool had = edit.HasFocus();
          const std::string text = edit.EditText();
          try {
            edit.FocusExit();
          } catch (const Error&) {
            // A failed exit changes neither the focus nor the text.
            Check(edit.HasFocus() == had && edit.EditText() == text);
          }
        }
        break;
      case 6: edit.SetValue(AnyCurrency(in)); break;
      case 7: edit.SetMinValue(in.ConsumeBool() ? 0 : AnyCurrency(in)); break;
      case 8: edit.SetMaxValue(in.ConsumeBool() ? 0 : AnyCurrency(in)); break;
      case 9: edit.SetDecimalPlaces(in.ConsumeIntegralInRange<std::uint8_t>(0, 6)); break;
      case 10: edit.SetMaxLength(in.ConsumeIntegralInRange(0, 24)); break;
      case 11: edit.SetSelection(in.ConsumeIntegralInRange(-2, 30), in.ConsumeIntegralInRange(-2, 30)); break;
      case 12: edit.EditorTextChanged(Text(in, "0123456789.,- e")); break;
      case 13: edit.SetDisplayFormat(Text(in, "0#.,;'\"$ xE+-")); break;
      case 14:
        if (in.ConsumeBool()) edit.Click(); else edit.Resize();
        break;
      default:
        edit.SetReadOnly(in.ConsumeIntegralInRange(0, 7) == 0);
        edit.SetAlignment(static_cast<TAlignment>(in.ConsumeIntegralInRange(0, 2)));
        handle = in.ConsumeBool();
        break;
    }
    CheckField(edit);
  }
  return 0;
}
