#pragma once
#include <QFont>

namespace tessary::qt {

// The windows' font: Tahoma where it is installed, else the desktop's sans
// font, 11 pixels high (8 points at 96 dpi; Qt scales it with the screen).
[[nodiscard]] QFont WindowFont();

}  // namespace tessary::qt
