#include "UiFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace kiki {

QFont uiFont(int pixelSize) {
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        font.setFamily(QStringLiteral("Tahoma"));
    }
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace kiki
