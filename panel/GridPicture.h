#pragma once
// Drawing on panel pictures: one-pixel frames on the inner edge of a rectangle, and the grid
// bitmap of a new panel.
#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace kiki::panel {

// A frame one pixel wide on the inner edge of rect: its first and last pixel columns and
// rows. Exact pixels, whatever the painter's pen or antialiasing.
void frameRectInside(QPainter& painter, const QRect& rect, const QColor& colour);

// The grid bitmap of a panel: columns x width by rows x height pixels, white, each cell with
// a black frame on its inner edge. Null when the picture would be empty or too large.
QImage gridPicture(int columns, int rows, int buttonWidth, int buttonHeight);

} // namespace kiki::panel
