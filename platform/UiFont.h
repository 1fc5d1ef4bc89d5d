#pragma once
// The windows' font: Tahoma where installed, else the default UI font; Japanese glyphs come
// from the font fallback either way. Pixel sizes, because the layouts are measured in pixels.
#include <QFont>

namespace kiki {

QFont uiFont(int pixelSize, bool bold = false);

} // namespace kiki
