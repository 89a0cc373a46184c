#include "WindowFont.h"

#include <QFontDatabase>

namespace tessary::qt {

QFont WindowFont() {
  QFont font = QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
                   ? QFont(QStringLiteral("Tahoma"))
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(11);
  font.setBold(false);
  font.setItalic(false);
  return font;
}

}  // namespace tessary::qt
