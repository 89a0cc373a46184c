#pragma once
// Plain models of the settings window's controls. They hold the state the
// core works on and run the change handlers under the window system's rules:
// a text field runs its change handler only when its text really changes, a
// check box its click handler only when its state really changes, and setting
// a list's selected index by program runs nothing.
//
// `OnChange`/`OnClick` is the model's handler; `ViewChanged` lets a front-end
// repaint after any change and must not call back into the model's handlers.

#include <functional>
#include <string>
#include <vector>

namespace tessary {

class TLabel {
 public:
  explicit TLabel(std::string caption = {}) : caption_(std::move(caption)) {}
  [[nodiscard]] const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  std::function<void()> ViewChanged;

 private:
  std::string caption_;
};

class TEdit {
 public:
  [[nodiscard]] const std::string& Text() const { return text_; }
  // Runs OnChange only when the text differs (case counts).
  void SetText(const std::string& text);

  std::function<void()> OnChange;
  std::function<void()> ViewChanged;

 private:
  std::string text_;
};

class TCheckBox {
 public:
  explicit TCheckBox(std::string caption = {}) : caption_(std::move(caption)) {}
  [[nodiscard]] const std::string& Caption() const { return caption_; }
  [[nodiscard]] bool Checked() const { return checked_; }
  // Runs OnClick only when the state really changes.
  void SetChecked(bool checked);

  std::function<void()> OnClick;
  std::function<void()> ViewChanged;

 private:
  std::string caption_;
  bool checked_ = false;
};

// List box or drop-down list: items and a selected index (-1: none).
class TListBox {
 public:
  [[nodiscard]] const std::vector<std::string>& Items() const { return items_; }
  [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
  // Replaces all items; the selection is cleared. Runs no handler.
  void SetItems(std::vector<std::string> items);
  [[nodiscard]] int ItemIndex() const { return itemIndex_; }
  // Runs no handler; an index outside the list selects nothing.
  void SetItemIndex(int index);
  // The item at `index`; throws Error("List index out of bounds (%d)") outside the list.
  [[nodiscard]] const std::string& Item(int index) const;

  std::function<void()> ViewChanged;

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

}  // namespace tessary
