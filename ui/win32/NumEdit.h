#pragma once
#include <windows.h>

#include "Qelcurredit.h"
#include "WinApplication.h"

namespace tessary::ui {

// TimerEdit: an EDIT control showing the whole-number field's editor text.
// TODO(numedit): subclass the EDIT and feed keys, characters, clicks, focus,
// paste and painting to the field's logic once it exists; until then the
// typed number is taken when the field loses the focus.
class TWinNumEdit {
 public:
  TWinNumEdit(HWND edit, TQelCurrencyEdit& model, TWinApplication& app);
  ~TWinNumEdit();
  TWinNumEdit(const TWinNumEdit&) = delete;
  TWinNumEdit& operator=(const TWinNumEdit&) = delete;

  // The parent's WM_COMMAND notification from the control.
  void HandleNotification(int code);

 private:
  void ShowModel();

  HWND edit_;
  TQelCurrencyEdit& model_;
  TWinApplication& app_;
};

}  // namespace tessary::ui
