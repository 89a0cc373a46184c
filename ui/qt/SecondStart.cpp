#include "SecondStart.h"

#include <QGuiApplication>
#include <QString>

#include "Errors.h"
#include "Program.h"
#include "Trace.h"

namespace tessary::qt {

void WithActivationToken(const std::string& activationToken, const std::function<void()>& show) {
  const bool useToken = !activationToken.empty() &&
                        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  if (useToken) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
  show();
  if (useToken) qunsetenv("XDG_ACTIVATION_TOKEN");
}

void ShowSettingsFor(Program& program, const std::string& activationToken) {
  Trace("second start", QStringLiteral("Settings"));
  WithActivationToken(activationToken,
                      [&] { RunHandler(program.App(), [&] { program.Form().Settings1Click(); }); });
}

}  // namespace tessary::qt
