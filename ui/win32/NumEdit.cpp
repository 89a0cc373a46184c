#include "NumEdit.h"

#include <cstdlib>

#include "Errors.h"
#include "Win32Util.h"
#include "WinText.h"

namespace tessary::ui {

TWinNumEdit::TWinNumEdit(HWND edit, TQelCurrencyEdit& model, TWinApplication& app)
    : edit_(edit), model_(model), app_(app) {
  model_.ViewChanged = [this] { ShowModel(); };
  ShowModel();
}

TWinNumEdit::~TWinNumEdit() { model_.ViewChanged = nullptr; }

void TWinNumEdit::ShowModel() { SetWindowTextIfDifferent(edit_, win::Widen(model_.EditText())); }

void TWinNumEdit::HandleNotification(int code) {
  if (code != EN_KILLFOCUS) return;
  RunHandler(app_, [this] {
    const std::string text = win::Narrow(WindowText(edit_));
    char* end = nullptr;
    const long long seconds = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == '\0' && seconds >= 0 && seconds <= 0x7FFFFFFFLL)
      model_.SetValue(static_cast<Currency>(seconds) * kCurrencyScale);
    ShowModel();
  });
}

}  // namespace tessary::ui
