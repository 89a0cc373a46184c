#include "SecondStart.h"

#include <QGuiApplication>
#include <QString>

#include "Errors.h"
#include "Program.h"
#include "Trace.h"

namespace tessary::qt {

void ShowSettingsFor(Program& program, const std::string& activationToken) {
  Trace("second start", QStringLiteral("Settings"));
  // Qt's Wayland shell takes the token from the environment when it
  // activates a window, and uses it once.
  const bool useToken = !activationToken.empty() &&
                        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  if (useToken) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
  RunHandler(program.App(), [&] { program.Form().Settings1Click(); });
  if (useToken) qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace tessary::qt
