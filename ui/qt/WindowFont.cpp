#include "WindowFont.h"

#include <QFontDatabase>

namespace tessary::qt {

QFont WindowFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  for (const char* family : {"Tahoma", "Liberation Sans", "Arimo", "Arial", "Nimbus Sans", "Helvetica"}) {
    if (QFontDatabase::hasFamily(QLatin1String(family))) {
      font = QFont(QLatin1String(family));
      break;
    }
  }
  font.setPixelSize(11);
  font.setBold(false);
  font.setItalic(false);
  return font;
}

}  // namespace tessary::qt
