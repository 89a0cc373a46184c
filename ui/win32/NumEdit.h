#pragma once
// TimerEdit on screen: a subclassed EDIT control that forwards the user's
// keys, characters, clicks, focus changes, pastes and size changes to the
// whole-number field's logic and shows its state. With the focus the EDIT
// paints the editing text; without it the field's display text is painted
// here, aligned by the field's Alignment, inset as the EDIT's margins say.

#include <windows.h>

#include <exception>
#include <string>
#include <utility>

#include "Errors.h"
#include "Qelcurredit.h"
#include "WinApplication.h"

namespace tessary::ui {

class TWinNumEdit {
 public:
  TWinNumEdit(HWND edit, TQelCustomNumEdit& field, TWinApplication& app);
  ~TWinNumEdit();
  TWinNumEdit(const TWinNumEdit&) = delete;
  TWinNumEdit& operator=(const TWinNumEdit&) = delete;

  // The parent's WM_COMMAND notification from the control.
  void HandleNotification(int code);
  [[nodiscard]] HWND Handle() const { return edit_; }

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Base(UINT message, WPARAM wParam, LPARAM lParam);

  void OnKeyDown(WPARAM wParam, LPARAM lParam);
  void OnChar(WPARAM wParam);
  void OnKeyUp(WPARAM wParam, LPARAM lParam);
  void OnSetFocus(WPARAM wParam, LPARAM lParam);
  void OnKillFocus(WPARAM wParam, LPARAM lParam);
  void OnPaste();
  void OnPaint(HDC dc);
  // The base editor changed its own text (cut, clear, undo).
  void TakeEditorText();

  // Runs one forwarded event; a failure goes to the error display, and the
  // focus comes back to the field after the message box.
  template <class Action>
  void Run(Action&& action) {
    try {
      std::forward<Action>(action)();
    } catch (const std::exception& e) {
      ShowDefaultError(app_, e);
      TakeFocusBack();
    }
  }
  // A message box took the focus while the field still holds it (HasFocus).
  void TakeFocusBack();
  // Field -> EDIT: text, read-only state, selection, repaint.
  void Sync();
  // EDIT -> field: the selection the user made with the base editor.
  void PullSelection();

  HWND edit_;
  TQelCustomNumEdit& field_;
  TWinApplication& app_;
  wchar_t pendingHighSurrogate_ = 0;
  bool pushing_ = false;      // writing into the EDIT: its notifications are ours
  bool inKillFocus_ = false;
  bool refocusPending_ = false;  // asked for the focus back while losing it
  std::exception_ptr exitFailure_;
};

// The field counts characters, the EDIT UTF-16 units.
[[nodiscard]] int ToEditIndex(const std::wstring& text, int characters);
[[nodiscard]] int ToFieldIndex(const std::wstring& text, int units);

}  // namespace tessary::ui
