#include "Trace.h"

#include <QtGlobal>
#include <cstdio>

namespace tessary::qt {

void Trace(const char* what, const QString& value) {
  static const bool enabled = qEnvironmentVariableIsSet("TESSARY_TRACE");
  if (!enabled) return;
  QString shown = value;
  shown.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
      .replace(QLatin1Char('\n'), QLatin1String("\\n"))
      .replace(QLatin1Char('\r'), QLatin1String("\\r"));
  std::fprintf(stderr, "%s: %s\n", what, shown.toUtf8().constData());
  std::fflush(stderr);
}

}  // namespace tessary::qt
