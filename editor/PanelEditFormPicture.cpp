#include "PanelEditFormPicture.h"

#include "GridPicture.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <cmath>

namespace {

const QColor highlightColour(255, 0, 0);

// The cell holding a position: floored, so that at a fractional scale factor every device
// pixel of a cell, its last one included, belongs to that cell and not the next.
int cellOf(qreal position, int cellSize) {
    return static_cast<int>(std::floor(position / cellSize));
}

} // namespace

TPanelPicture::TPanelPicture(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent paints every pixel; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanelPicture::SetPicture(const QImage* image, int cellWidth, int cellHeight, int columns,
                               int rows) {
    Image = image;
    CellWidth = std::max(1, cellWidth);
    CellHeight = std::max(1, cellHeight);
    Columns = columns;
    Rows = rows;
    setFixedSize(Image ? Image->size() : QSize());
    update();
}

QSize TPanelPicture::sizeHint() const {
    return Image ? Image->size() : QSize();
}

bool TPanelPicture::InGrid(int column, int row) const {
    return column >= 0 && row >= 0 && column < Columns && row < Rows;
}

QRect TPanelPicture::CellRect(int column, int row) const {
    return QRect(column * CellWidth, row * CellHeight, CellWidth, CellHeight);
}

void TPanelPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!Image) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    // Only what was asked for: a hover move repaints two cells, not the whole picture.
    for (const QRect& r : event->region()) {
        const QRect part = r & Image->rect();
        if (!part.isEmpty()) {
            painter.drawImage(part.topLeft(), *Image, part);
        }
    }
    if (HoverShown && InGrid(Column, Row)) {
        const QRect cell = CellRect(Column, Row);
        painter.setClipRegion(event->region());
        kiki::panel::frameRectInside(painter, cell, highlightColour);
        kiki::panel::frameRectInside(painter, cell.adjusted(1, 1, -1, -1), highlightColour);
    }
}

void TPanelPicture::mouseMoveEvent(QMouseEvent* event) {
    FormMouseMove(event->position());
    QWidget::mouseMoveEvent(event);
}

void TPanelPicture::FormMouseMove(const QPointF& pos) {
    if (pos.x() < 0 || pos.y() < 0) {
        return;
    }
    const int column = cellOf(pos.x(), CellWidth);
    const int row = cellOf(pos.y(), CellHeight);
    if (HoverShown && column == Column && row == Row) {
        return;
    }
    if (HoverShown && InGrid(Column, Row)) {
        update(CellRect(Column, Row)); // erases the old frame
    }
    Column = column;
    Row = row;
    HoverShown = true;
    if (InGrid(column, row)) {
        update(CellRect(column, row));
    }
}

void TPanelPicture::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit pressed(event->button());
}

bool TPanelPicture::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    // Drawn by Qt over the window, never into the picture. Once the pointer has moved, the
    // highlighted cell speaks: it is the one a click acts on.
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint pos = help->pos();
    const int column = HoverShown ? Column : cellOf(pos.x(), CellWidth);
    const int row = HoverShown ? Row : cellOf(pos.y(), CellHeight);
    if (pos.x() < 0 || pos.y() < 0 || !Image || pos.y() >= Image->height() ||
        !InGrid(column, row) || !Summary) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(
        help->globalPos(),
        Qt::convertFromPlainText(Summary(row * Columns + column), Qt::WhiteSpaceNoWrap), this,
        CellRect(column, row));
    return true;
}
