#pragma once
// What the running Tessary does when a later start asks for it: "Settings",
// as the tray menu runs it.

#include <string>

namespace tessary::qt {

class Program;

// Shows the settings window in front. `activationToken` is the later
// start's token from the desktop (empty when it had none): on Wayland only
// such a token lets a window of another process take the focus.
void ShowSettingsFor(Program& program, const std::string& activationToken);

}  // namespace tessary::qt
