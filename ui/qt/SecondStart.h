#pragma once
// What the running Tessary does when a later start asks for it: "Settings",
// as the tray menu runs it.

#include <functional>
#include <string>

namespace tessary::qt {

class Program;

// Shows the settings window in front. `activationToken` is the later
// start's token from the desktop (empty when it had none): on Wayland only
// such a token lets a window of another process take the focus.
void ShowSettingsFor(Program& program, const std::string& activationToken);

// Runs `show` with the desktop's activation token (empty: none) at hand for
// the window it activates: Qt's Wayland shell takes the token from the
// environment and uses it once.
void WithActivationToken(const std::string& activationToken, const std::function<void()>& show);

}  // namespace tessary::qt
