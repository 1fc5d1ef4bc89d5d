/*
 * Copies the application's default font and overrides family, size and weight, so its remaining
 * attributes carry over.
 */
#include "UiFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace kiki {

QFont uiFont(int pixelSize, bool bold) {
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        font.setFamily(QStringLiteral("Tahoma"));
    }
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace kiki
