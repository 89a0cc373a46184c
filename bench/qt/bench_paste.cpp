// A paste into the interval field, from the clipboard to the window being
// usable again: for a text that is no number that includes the message box
// saying so, shown and closed. 200,000 characters and 2 MB. Runs offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QWidget>

#include "QelCurrencyEdit.h"
#include "QtServices.h"

namespace {

using namespace tessary;

struct Window {
  qt::Application app;
  QWidget window;
  TQelCurrencyEdit field;
  QelCurrencyEdit* edit = nullptr;

  Window() {
    field.SetDecimalPlaces(0);
    field.SetDisplayFormat("0");
    edit = new QelCurrencyEdit(field, &app, &window);
    window.show();
    edit->setFocus();
  }
};
Window* g_window = nullptr;  // made in main, within the application's life

void Paste(benchmark::State& state, const QString& text, bool expectBox) {
  Window& w = *g_window;
  QApplication::clipboard()->setText(text);
  int boxes = 0;
  for (auto _ : state) {
    w.field.SetValue(60 * kCurrencyScale);
    w.edit->selectAll();
    // Closes the box from inside its own loop, once it is up.
    QTimer::singleShot(0, [&] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        ++boxes;
        box->close();
      }
    });
    w.edit->pasteFromClipboard();
    QCoreApplication::processEvents();
  }
  if ((boxes > 0) != expectBox) state.SkipWithError("the message box did not come as expected");
  state.counters["characters"] = static_cast<double>(text.size());
}

void BM_PasteNoNumber(benchmark::State& state) {
  Paste(state, QString(static_cast<qsizetype>(state.range(0)), QLatin1Char('x')), true);
}
BENCHMARK(BM_PasteNoNumber)->Arg(200000)->Arg(2 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A number (blanks around a digit) longer than the editor holds: no message.
void BM_PasteNumber(benchmark::State& state) {
  Paste(state, QStringLiteral("7") + QString(static_cast<qsizetype>(state.range(0)), QLatin1Char(' ')),
        false);
}
BENCHMARK(BM_PasteNumber)->Arg(200000)->Arg(2 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  Window window;
  g_window = &window;
  benchmark::RunSpecifiedBenchmarks();
  g_window = nullptr;
  benchmark::Shutdown();
  return 0;
}
