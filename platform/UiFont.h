#pragma once
// The windows' font: Tahoma where installed, else the default UI font. Japanese glyphs come
// from the font fallback either way.
#include <QFont>

namespace kiki {

// Pixel sizes, because the layouts are measured in pixels.
QFont uiFont(int pixelSize);

} // namespace kiki
