/*
 * Paints one-pixel frames as filled rectangles and uses them to draw the empty grid of a panel.
 * Each cell gets its own frame, so neighbouring cells meet in a line two pixels wide.
 */
#include "GridPicture.h"

#include "BmpFile.h"

#include <QPainter>

namespace kiki::panel {

void frameRectInside(QPainter& painter, const QRect& rect, const QColor& colour) {
    if (rect.isEmpty()) {
        return;
    }
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(QRect(x, y, w, 1), colour);
    // The last row lies at y + h - 1: a rectangle from row 40 with height 20 ends at row 59.
    painter.fillRect(QRect(x, y + h - 1, w, 1), colour);
    painter.fillRect(QRect(x, y, 1, h), colour);
    painter.fillRect(QRect(x + w - 1, y, 1, h), colour);
}

QImage gridPicture(int columns, int rows, int buttonWidth, int buttonHeight) {
    if (columns <= 0 || rows <= 0 || buttonWidth <= 0 || buttonHeight <= 0) {
        return {};
    }
    // Multiplied in 64 bits so that large counts cannot overflow int before the limits are
    // checked. The 4 below is the bytes of an RGB32 pixel.
    const qint64 width = qint64{columns} * buttonWidth;
    const qint64 height = qint64{rows} * buttonHeight;
    if (width > MaxBitmapSide || height > MaxBitmapSide || width * height * 4 > MaxBitmapBytes) {
        return {};
    }
    QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (picture.isNull()) {
        return {};
    }
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            frameRectInside(painter,
                            QRect(c * buttonWidth, r * buttonHeight, buttonWidth, buttonHeight),
                            Qt::black);
        }
    }
    return picture;
}

} // namespace kiki::panel
