#pragma once
// The whole-number entry field's logic, free of any toolkit. A front-end
// widget shows EditText() and forwards the user's actions here.

#include <cstdint>
#include <functional>
#include <string>

#include "Currency.h"

namespace tessary {

class TQelCustomNumEdit {
 public:
  TQelCustomNumEdit();
  virtual ~TQelCustomNumEdit() = default;
  TQelCustomNumEdit(const TQelCustomNumEdit&) = delete;
  TQelCustomNumEdit& operator=(const TQelCustomNumEdit&) = delete;

  // Reading parses the editor text first; an unreadable text reads as MinValue.
  [[nodiscard]] Currency Value();
  void SetValue(Currency value);
  // Value / 10000 truncated toward zero, low 32 bits.
  [[nodiscard]] std::int32_t WholeValue();

  [[nodiscard]] int DecimalPlaces() const { return decimalPlaces_; }
  void SetDecimalPlaces(int places);

  // The base editor's text.
  [[nodiscard]] const std::string& EditText() const { return editText_; }

  // Raised each time the editor text actually changes.
  std::function<void()> OnChange;
  // Lets a front-end repaint; must not call back into the field.
  std::function<void()> ViewChanged;

 protected:
  // Writes the value in editing form ("0" plus the decimals) into the editor.
  void RefreshEditText();
  // Writes the editor text; raises OnChange only when it really changes.
  void WriteEditText(const std::string& text);
  void ParseEditText();

  Currency value_ = 0;
  Currency minValue_ = 0;
  Currency maxValue_ = 0;
  int decimalPlaces_ = 2;
  bool negativeEntry_ = false;
  std::string editText_;
};

class TQelCurrencyEdit : public TQelCustomNumEdit {};

}  // namespace tessary
