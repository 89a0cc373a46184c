// The whole-number field's widget: real key, mouse, focus and clipboard
// events on the offscreen platform, checked against the field and the
// application's message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "Fakes.h"
#include "QelCurrencyEdit.h"

namespace tessary {
namespace {

constexpr Currency kOne = kCurrencyScale;

class NumEditWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    // The interval field as the settings window has it.
    field.SetDecimalPlaces(0);
    field.SetDisplayFormat("0");
    field.OnExit = [this] { ++exits; };
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    edit = new QelCurrencyEdit(field, &app, window.get());
    other = new QLineEdit(window.get());
    layout->addWidget(edit);
    layout->addWidget(other);
    window->resize(200, 80);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The window gave its first field the focus; start elsewhere.
    other->setFocus(Qt::OtherFocusReason);
    exits = 0;
    QApplication::clipboard()->clear();
  }

  void FocusByTab() {
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit->hasFocus());
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(edit, key, modifiers);
  }
  [[nodiscard]] bool CaretAtEnd() const {
    return !edit->hasSelectedText() && edit->cursorPosition() == edit->text().size();
  }
  // Columns of the widget's image that hold dark (text) pixels.
  static std::pair<int, int> InkColumns(const QImage& image) {
    int first = image.width();
    int last = -1;
    for (int y = 4; y < image.height() - 4; ++y)
      for (int x = 4; x < image.width() - 4; ++x)
        if (qGray(image.pixel(x, y)) < 100) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    return {first, last};
  }

  // The bounds of the dark (text) pixels of the image within `area`.
  static QRect InkBox(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qGray(image.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    return box;
  }

  FixedLocaleSource locale;
  TQelCurrencyEdit field{locale};
  fake::Application app;
  int exits = 0;
  std::unique_ptr<QWidget> window;
  QelCurrencyEdit* edit = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(NumEditWidget, TypesLikeACalculator) {
  FocusByTab();
  EXPECT_TRUE(field.HasFocus());
  EXPECT_EQ(edit->selectedText(), "0");
  QTest::keyClicks(edit, "123");
  EXPECT_EQ(edit->text(), "123");
  EXPECT_EQ(field.Value(), 123 * kOne);
  EXPECT_TRUE(CaretAtEnd());
  Key(Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "12");
  Key(Qt::Key_Delete);
  Key(Qt::Key_Period);
  Key(Qt::Key_A);
  EXPECT_EQ(edit->text(), "12");
  Key(Qt::Key_Minus);
  EXPECT_EQ(edit->text(), "-12");
  EXPECT_EQ(field.Value(), -12 * kOne);

  // Home moves the caret only until the key is released.
  QTest::keyPress(edit, Qt::Key_Home);
  EXPECT_EQ(edit->cursorPosition(), 0);
  QTest::keyRelease(edit, Qt::Key_Home);
  EXPECT_TRUE(CaretAtEnd());
  EXPECT_TRUE(app.errors.empty());
}

TEST_F(NumEditWidget, ClipboardControlKeysOnlyTypeCharacters) {
  QApplication::clipboard()->setText("999");
  FocusByTab();
  QTest::keyClicks(edit, "5");
  Key(Qt::Key_V, Qt::ControlModifier);  // no selection: refreshes only
  EXPECT_EQ(edit->text(), "5");
  edit->selectAll();
  Key(Qt::Key_C, Qt::ControlModifier);  // over the whole text: becomes 0
  EXPECT_EQ(edit->text(), "0");
  EXPECT_EQ(QApplication::clipboard()->text(), "999");
  QTest::keyClicks(edit, "7");
  edit->selectAll();
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "0");
  EXPECT_EQ(QApplication::clipboard()->text(), "999");
}

TEST_F(NumEditWidget, ShiftInsertPastesThroughTheField) {
  FocusByTab();
  QApplication::clipboard()->setText("1,234");
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(edit->text(), "1,234");
  EXPECT_EQ(field.Value(), 1234 * kOne);

  // The key release put the caret at the length of the display text "1234".
  EXPECT_EQ(edit->cursorPosition(), 4);

  QApplication::clipboard()->setText("abc");
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(edit->text(), "1,234");
  EXPECT_EQ(edit->selectedText(), "1,234");
  ASSERT_EQ(app.errors.size(), 1u);
  EXPECT_EQ(app.errors[0].title, "Tessary");
  EXPECT_EQ(app.errors[0].text, "'123abc4' is not a valid floating point value.");
}

TEST_F(NumEditWidget, AHugePasteKeepsTheFieldAndTheEditorOnOneTextAndAShortMessage) {
  FocusByTab();
  // A number the field reads, longer than the editor holds: both keep the
  // same first characters.
  QApplication::clipboard()->setText(QStringLiteral("7") + QString(40000, QLatin1Char(' ')));
  edit->pasteFromClipboard();
  EXPECT_TRUE(edit->text().toStdString() == field.EditText())
      << edit->text().size() << " characters shown, " << field.EditLength() << " in the field";
  EXPECT_EQ(field.EditLength(), kEditTextLimit);
  EXPECT_EQ(field.Value(), 7 * kOne);
  EXPECT_TRUE(app.errors.empty());

  // Two megabytes that are no number: the old text comes back and the
  // message quotes only the start and the end of the text.
  edit->selectAll();
  QTest::keyClicks(edit, "5");
  QApplication::clipboard()->setText(QStringLiteral("begin") + QString(2 << 20, QLatin1Char('x')));
  edit->pasteFromClipboard();
  EXPECT_EQ(edit->text(), QStringLiteral("5"));
  EXPECT_EQ(field.EditText(), "5");
  ASSERT_EQ(app.errors.size(), 1u);
  ASSERT_LT(app.errors[0].text.size(), 200u);
  // Pasted at the caret after "5", and cut to what the editor holds.
  const std::string quoted = "'5begin" + std::string(26, 'x') + "\u2026" + std::string(31, 'x') +
                             "' is not a valid floating point value.";
  EXPECT_EQ(app.errors[0].text, quoted);
}

TEST_F(NumEditWidget, ContextMenuPasteGoesThroughTheField) {
  FocusByTab();
  QApplication::clipboard()->setText("42");
  bool triggered = false;
  QTimer::singleShot(0, [&] {
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible()) menu = m;
    if (menu == nullptr) return;
    for (QAction* action : menu->actions())
      if (action->objectName() == QStringLiteral("edit-paste")) {
        action->trigger();
        triggered = true;
      }
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(edit, &event);
  ASSERT_TRUE(triggered);
  // Pasted over the whole selected text, and parsed.
  EXPECT_EQ(edit->text(), "42");
  EXPECT_EQ(field.Value(), 42 * kOne);
}

TEST_F(NumEditWidget, FocusOutWithTextThatDoesNotConvert) {
  FocusByTab();
  edit->setText("1.2.3");  // the base editor's own change
  EXPECT_EQ(field.EditText(), "1.2.3");
  other->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 50 && app.errors.empty(); ++i) QTest::qWait(10);
  ASSERT_EQ(app.errors.size(), 1u);
  EXPECT_EQ(app.errors[0].text, "'1.2.3' is not a valid floating point value.");
  QTest::qWait(10);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_TRUE(field.HasFocus());
  EXPECT_EQ(edit->text(), "1.2.3");
  EXPECT_EQ(edit->selectedText(), "1.2.3");
  EXPECT_EQ(exits, 0);

  // Fixed text lets the focus go.
  edit->setText("42");
  other->setFocus(Qt::TabFocusReason);
  QTest::qWait(10);
  EXPECT_TRUE(other->hasFocus());
  EXPECT_FALSE(field.HasFocus());
  EXPECT_EQ(field.Value(), 42 * kOne);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(app.errors.size(), 1u);
}

TEST_F(NumEditWidget, MessagesAreInformationBoxes) {
  field.SetMaxLength(3);
  FocusByTab();
  QTest::keyClicks(edit, "1234");
  EXPECT_EQ(edit->text(), "123");
  ASSERT_EQ(app.informations.size(), 1u);
  EXPECT_EQ(app.informations[0].title, "Information");
  EXPECT_EQ(app.informations[0].text, "Maximum value reached (3) digits");
  EXPECT_EQ(edit->selectedText(), "123");
}

TEST_F(NumEditWidget, ClickPutsTheCaretAtTheEnd) {
  field.SetValue(12345 * kOne);
  FocusByTab();
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(6, edit->height() / 2));
  EXPECT_TRUE(CaretAtEnd());
}

TEST_F(NumEditWidget, PaintsTheDisplayTextAlignedWithoutFocus) {
  field.SetValue(7 * kOne);
  ASSERT_FALSE(field.HasFocus());
  const int middle = edit->width() / 2;

  const auto [rightFirst, rightLast] = InkColumns(edit->grab().toImage());
  ASSERT_GE(rightLast, 0) << "nothing painted";
  EXPECT_GT(rightFirst, middle);
  const QPainter* canvas = edit->paintCanvas();
  ASSERT_NE(canvas, nullptr);

  field.SetAlignment(TAlignment::taCenter);
  const auto [centerFirst, centerLast] = InkColumns(edit->grab().toImage());
  EXPECT_LT(centerFirst, middle + 2);
  EXPECT_GT(centerLast, middle - 2);

  field.SetAlignment(TAlignment::taLeftJustify);
  const auto [leftFirst, leftLast] = InkColumns(edit->grab().toImage());
  EXPECT_LT(leftLast, middle);
  EXPECT_EQ(edit->paintCanvas(), canvas);  // made once, reused

  // With the focus the line edit shows the editing text, left-aligned.
  field.SetAlignment(TAlignment::taRightJustify);
  FocusByTab();
  const auto [focusFirst, focusLast] = InkColumns(edit->grab().toImage());
  EXPECT_LT(focusLast, middle);
}

TEST_F(NumEditWidget, PaintsTheDisplayTextAtTheTextInsets) {
  // A tall field shows that the text sits one pixel inside the frame rather
  // than in the middle; left of it is the editor's own margin (2) and 1.
  edit->setFixedHeight(60);
  field.SetValue(7 * kOne);
  ASSERT_FALSE(field.HasFocus());
  QStyleOptionFrame frame;
  frame.initFrom(edit);
  frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
  frame.state |= QStyle::State_Sunken;
  const QRect client = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
  const QFontMetrics metrics(edit->font());
  const int width = metrics.horizontalAdvance(QStringLiteral("7"));

  for (const auto& [alignment, x] :
       {std::pair{TAlignment::taLeftJustify, client.x() + 3},
        std::pair{TAlignment::taRightJustify, client.right() + 1 - width - 3 - 1}}) {
    field.SetAlignment(alignment);
    QImage expected(edit->size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setFont(edit->font());
    painter.setPen(Qt::black);
    painter.drawText(QPoint(x, client.y() + 1 + metrics.ascent()), QStringLiteral("7"));
    painter.end();
    const QRect ink = InkBox(edit->grab().toImage(), client);
    ASSERT_TRUE(ink.isValid()) << "nothing painted";
    EXPECT_EQ(ink.topLeft(), InkBox(expected, client).topLeft()) << static_cast<int>(alignment);
  }
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
