#pragma once
#include <QFont>

namespace tessary::qt {

// The windows' font, 11 pixels high (8 points at 96 dpi; Qt scales it with
// the screen): Tahoma where it is installed. The windows' fixed places are
// laid out for Tahoma's widths, so without it a font of Arial's widths comes
// next (they fit those places); the desktop's sans font is the last resort.
[[nodiscard]] QFont WindowFont();

}  // namespace tessary::qt
