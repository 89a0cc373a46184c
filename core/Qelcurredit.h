#pragma once
// The whole-number entry field: a single-line numeric edit that works like a
// pocket calculator's display. This is the field's whole logic, free of any
// toolkit: it holds the value and the base editor's text and selection, and a
// front-end feeds it the user's keys, clicks, focus changes and pastes, then
// shows EditText() (with the focus) or paints DisplayText() (without).
//
// Positions and lengths in the editor text count characters, not bytes.

#include <cstdint>
#include <functional>
#include <string>

#include "Currency.h"
#include "LocaleSettings.h"

namespace tessary {

enum class TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;

// The most characters the base editor holds: a paste is cut to what fits,
// as the editor itself cuts it, so the field and the editor keep one text.
inline constexpr int kEditTextLimit = 32767;

// Virtual keys the field treats specially.
inline constexpr int kVkBack = 8;
inline constexpr int kVkDelete = 46;

class TQelCustomNumEdit;

// A typed digit whose candidate value crossed an entry limit. Setting
// `handled` suppresses the field's own message.
using TLimitExceededEvent =
    std::function<void(TQelCustomNumEdit& sender, Currency limit, Currency value, bool& handled)>;

[[nodiscard]] inline int SignFactor(bool negative) { return negative ? -1 : 1; }
// The digit a character stands for; 0 for anything but "0" to "9".
[[nodiscard]] inline int CharDigit(char32_t c) {
  return c >= U'0' && c <= U'9' ? static_cast<int>(c - U'0') : 0;
}

// Where the display text starts when the field paints it without focus:
// `left` is the text inset, widths are in pixels.
[[nodiscard]] int DisplayTextX(TAlignment alignment, int clientWidth, int textWidth, int left);

class TQelCustomNumEdit {
 public:
  // Without a source the field uses DefaultLocaleSource() at each use.
  TQelCustomNumEdit();
  explicit TQelCustomNumEdit(const ILocaleSource& locale);
  virtual ~TQelCustomNumEdit() = default;
  TQelCustomNumEdit(const TQelCustomNumEdit&) = delete;
  TQelCustomNumEdit& operator=(const TQelCustomNumEdit&) = delete;

  // --- Value and limits -------------------------------------------------
  // Reading parses the editor text first; an unreadable text reads as
  // MinValue, silently.
  [[nodiscard]] Currency Value();
  // Clamped to the limits; nothing happens when that equals the stored value.
  void SetValue(Currency value);
  // Value / 10000 truncated toward zero, low 32 bits.
  [[nodiscard]] std::int32_t WholeValue();
  [[nodiscard]] Currency MinValue() const { return minValue_; }
  void SetMinValue(Currency value);
  [[nodiscard]] Currency MaxValue() const { return maxValue_; }
  void SetMaxValue(Currency value);
  [[nodiscard]] Currency ClampToLimits(Currency value) const;
  // The bounds for typed digits; a single 0 bound counts, both 0 means the
  // Currency range.
  [[nodiscard]] Currency UpperEntryLimit() const;
  [[nodiscard]] Currency LowerEntryLimit() const;

  // --- Properties -------------------------------------------------------
  [[nodiscard]] int DecimalPlaces() const { return decimalPlaces_; }
  // 0 to 4; anything else shows "Decimal places must be between 0 and 4"
  // and keeps the old value. Refreshes the text in both cases.
  void SetDecimalPlaces(std::uint8_t places);
  [[nodiscard]] const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const std::string& format);
  [[nodiscard]] TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  [[nodiscard]] bool BeepOnError() const { return beepOnError_; }
  void SetBeepOnError(bool beep) { beepOnError_ = beep; }
  [[nodiscard]] bool NegativeEntry() const { return negativeEntry_; }
  [[nodiscard]] bool HasFocus() const { return hasFocus_; }
  void SetLocaleSource(const ILocaleSource* locale) { locale_ = locale; }
  [[nodiscard]] TLocaleSettings Locale() const;

  // --- The base editor's state ------------------------------------------
  [[nodiscard]] const std::string& EditText() const { return editText_; }
  [[nodiscard]] int EditLength() const;
  [[nodiscard]] int SelStart() const { return selStart_; }
  [[nodiscard]] int SelLength() const { return selLength_; }
  // Clamped to the text; a caret is an empty selection.
  void SetSelection(int start, int length);
  void SelectAll();
  // Sets an empty selection at `pos` (the end when beyond it).
  void SetCaret(int pos);
  // Also caps pasted text and typed digits; 0 means no limit beyond
  // kEditTextLimit.
  [[nodiscard]] int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length) { maxLength_ = length < 0 ? 0 : length; }
  [[nodiscard]] bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  [[nodiscard]] bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }

  // --- Text forms -------------------------------------------------------
  [[nodiscard]] virtual std::string StandardDisplayFormat() const;
  [[nodiscard]] virtual bool AcceptsChar(char32_t c) const;
  // DisplayFormat applied to the value (general form when empty), with "-"
  // before a zero while NegativeEntry is set.
  [[nodiscard]] std::string DisplayText() const;
  // Writes the value in editing form into the editor.
  void RefreshEditText();
  // Value := ClampToLimits(conversion of the cleaned editor text). Throws
  // Error when the text does not convert; the value is then unchanged.
  void ParseEditText();
  [[nodiscard]] std::string CleanNumberText(const std::string& text) const;

  // --- What the user does, forwarded by the front-end --------------------
  // Forward delete becomes Backspace before OnKeyDown sees it; the key as
  // left for the base editor is returned in `key` (0: nothing).
  void KeyDown(int& key, TShiftState shift);
  // One character event. On return `key` is what the base editor should
  // still handle: 0 unless ReadOnly is set.
  void KeyPress(char32_t& key);
  void KeyUp(int& key, TShiftState shift);
  // A left click (after the button is released).
  void Click();
  void Resize();
  void FocusEnter();
  // Throws Error when the editor text does not convert; the field then asks
  // for the focus back and keeps HasFocus.
  void FocusExit();
  // Pastes the first line of `clipboard` over the selection, cut to what the
  // editor has room for, and parses the result; on failure the old text
  // comes back and the Error is thrown.
  void Paste(const std::string& clipboard);
  // The base editor changed its own text (cut, delete, undo of its menu).
  void EditorTextChanged(const std::string& text);

  // --- Events -----------------------------------------------------------
  // Raised each time the editor text actually changes.
  std::function<void()> OnChange;
  TLimitExceededEvent OnMaxExceeded;
  TLimitExceededEvent OnMinExceeded;
  std::function<void(int& key, TShiftState shift)> OnKeyDown;
  // May change the character or cancel it (0).
  std::function<void(char32_t& key)> OnKeyPress;
  std::function<void(int& key, TShiftState shift)> OnKeyUp;
  std::function<void()> OnClick;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;

  // --- What the field asks of its front-end ------------------------------
  // Text, selection or look changed: show and repaint. Must not call back
  // into the field's operations (reading it is fine).
  std::function<void()> ViewChanged;
  // A modal box titled "Information" with the text and one OK button.
  std::function<void(const std::string& text)> ShowInformation;
  // The system's default beep.
  std::function<void()> Beep;
  // Give the input focus back to the field.
  std::function<void()> RequestFocus;

 protected:
  void ApplyEntryChar(char32_t c);
  void ReportMaxExceeded(Currency candidate);
  void ReportMinExceeded(Currency candidate);
  void SetHasFocus(bool focus);
  // Writes the editor text the way the base editor's text property does:
  // a real change resets the selection and raises OnChange.
  void WriteEditText(const std::string& text);
  void Repaint();
  void Inform(const std::string& text);
  // Sets the display format as construction does, without a refresh.
  void InitDisplayFormat(const std::string& format) { displayFormat_ = format; }

 private:
  void Construct();
  // Steps 2 to 6 of a typed digit: the candidate, the limits, the new value.
  void ApplyDigit(int digit);
  [[nodiscard]] Currency Unit() const;  // the count of one unit in the last shown decimal place

  const ILocaleSource* locale_ = nullptr;
  TAlignment alignment_ = TAlignment::taRightJustify;
  bool hasFocus_ = false;
  Currency value_ = 0;
  Currency minValue_ = 0;
  Currency maxValue_ = 0;
  std::uint8_t decimalPlaces_ = 2;
  bool beepOnError_ = true;
  std::string displayFormat_;
  bool negativeEntry_ = false;

  std::string editText_;
  int selStart_ = 0;
  int selLength_ = 0;
  int maxLength_ = 0;
  bool readOnly_ = false;
  bool autoSelect_ = true;
};

// Publishes the field and starts it with the locale's currency pattern.
class TQelCurrencyEdit : public TQelCustomNumEdit {
 public:
  TQelCurrencyEdit();
  explicit TQelCurrencyEdit(const ILocaleSource& locale);
  // ",0." plus the currency decimals, with the currency symbol placed by the
  // locale's position code, as "s;-s".
  [[nodiscard]] std::string StandardDisplayFormat() const override;
};

}  // namespace tessary
