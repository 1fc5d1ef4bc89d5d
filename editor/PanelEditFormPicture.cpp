#include "PanelEditFormPicture.h"

#include "GridPicture.h"
#include "PlainText.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

const QColor highlightColour(255, 0, 0);

// The cell holding a position: floored, so that at a fractional scale factor every device
// pixel of a cell, its last one included, belongs to that cell and not the next.
int cellOf(qreal position, int cellSize) {
    return static_cast<int>(std::floor(position / cellSize));
}

// What a screen reader is told about the picture: the highlighted cell, read afresh at every
// question, so that a registration or a paste is heard without a move.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(TPanelPicture* picture)
        : QAccessibleWidget(picture, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        const auto* picture = static_cast<const TPanelPicture*>(widget());
        switch (t) {
        case QAccessible::Name:
            return picture->CellName();
        case QAccessible::Description:
            return picture->CellDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* pictureAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("TPanelPicture") && object && object->isWidgetType()) {
        return new PictureAccessible(static_cast<TPanelPicture*>(object));
    }
    return nullptr;
}

} // namespace

TPanelPicture::TPanelPicture(QWidget* parent) : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pictureAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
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
    ColumnCount = columns;
    RowCount = rows;
    setFixedSize(Image ? Image->size() : QSize());
    update();
}

void TPanelPicture::SetOverlay(CellPainter painter) {
    Overlay = std::move(painter);
    update();
}

QSize TPanelPicture::sizeHint() const {
    return Image ? Image->size() : QSize();
}

bool TPanelPicture::InGrid(int column, int row) const {
    return column >= 0 && row >= 0 && column < ColumnCount && row < RowCount;
}

QRect TPanelPicture::CellRect(int column, int row) const {
    return QRect(column * CellWidth, row * CellHeight, CellWidth, CellHeight);
}

int TPanelPicture::HighlightIndex() const {
    return InGrid(Column, Row) ? Row * ColumnCount + Column : -1;
}

QString TPanelPicture::CellName() const {
    if (!InGrid(Column, Row)) {
        return QStringLiteral(u"パネルの絵");
    }
    return QStringLiteral(u"列 %1、行 %2").arg(Column + 1).arg(Row + 1);
}

QString TPanelPicture::CellDescription() const {
    const int index = HighlightIndex();
    return index >= 0 && Summary ? Summary(index) : QString();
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
    painter.setClipRegion(event->region());
    if (Overlay) {
        const QRect area = event->rect();
        const int firstColumn = std::max(0, area.left() / CellWidth);
        const int lastColumn = std::min(ColumnCount - 1, area.right() / CellWidth);
        const int firstRow = std::max(0, area.top() / CellHeight);
        const int lastRow = std::min(RowCount - 1, area.bottom() / CellHeight);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                painter.save();
                Overlay(painter, row * ColumnCount + column, CellRect(column, row));
                painter.restore();
            }
        }
    }
    if (InGrid(Column, Row)) {
        const QRect cell = CellRect(Column, Row);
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
    MoveHighlight(cellOf(pos.x(), CellWidth), cellOf(pos.y(), CellHeight));
}

// The old frame is erased and the new one drawn; a screen reader hears of the new cell.
void TPanelPicture::MoveHighlight(int column, int row) {
    Moved = true;
    if (column == Column && row == Row) {
        return;
    }
    if (InGrid(Column, Row)) {
        update(CellRect(Column, Row));
    }
    Column = column;
    Row = row;
    if (InGrid(column, row)) {
        update(CellRect(column, row));
    }
    // Cheap when no screen reader listens: the platform's bridge drops the events then.
    QAccessibleEvent name(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    Announced = CellDescription();
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

void TPanelPicture::CommandsChanged() {
    update();
    const QString now = CellDescription();
    if (now == Announced) {
        return;
    }
    Announced = now;
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

void TPanelPicture::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit pressed(event->button());
}

// The rows that fit in the part of the picture on the screen (the scroll area's view).
int TPanelPicture::RowsPerPage() const {
    const QWidget* view = parentWidget();
    const int visible = view ? std::min(view->height(), height()) : height();
    return std::max(1, visible / CellHeight);
}

bool TPanelPicture::MoveByKey(const QKeyEvent& event) {
    if (ColumnCount <= 0 || RowCount <= 0) {
        return false;
    }
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    const int lastColumn = ColumnCount - 1;
    const int lastRow = RowCount - 1;
    // From outside the grid (the pointer left it) a key first brings the highlight back to
    // the nearest cell.
    const int column = std::clamp(Column, 0, lastColumn);
    const int row = std::clamp(Row, 0, lastRow);
    const bool inside = InGrid(Column, Row);
    int toColumn = column;
    int toRow = row;
    switch (event.key()) {
    case Qt::Key_Left:
        toColumn = inside ? std::max(0, column - 1) : column;
        break;
    case Qt::Key_Right:
        toColumn = inside ? std::min(lastColumn, column + 1) : column;
        break;
    case Qt::Key_Up:
        toRow = inside ? std::max(0, row - 1) : row;
        break;
    case Qt::Key_Down:
        toRow = inside ? std::min(lastRow, row + 1) : row;
        break;
    case Qt::Key_Home:
        toColumn = 0;
        toRow = control ? 0 : row;
        break;
    case Qt::Key_End:
        toColumn = lastColumn;
        toRow = control ? lastRow : row;
        break;
    case Qt::Key_PageUp:
        toRow = std::max(0, row - RowsPerPage());
        break;
    case Qt::Key_PageDown:
        toRow = std::min(lastRow, row + RowsPerPage());
        break;
    default:
        return false;
    }
    MoveHighlight(toColumn, toRow);
    ScrollIntoView();
    return true;
}

void TPanelPicture::ScrollIntoView() {
    if (!InGrid(Column, Row)) {
        return;
    }
    QWidget* view = parentWidget();
    auto* area = view ? qobject_cast<QAbstractScrollArea*>(view->parentWidget()) : nullptr;
    if (!area || area->viewport() != view) {
        return;
    }
    // The scroll area's own ensureVisible lives on QScrollArea; the bars do the same for any.
    const QRect cell = CellRect(Column, Row);
    const QRect shown(-pos(), view->size());
    const auto bring = [](QScrollBar* bar, int first, int last, int shownFirst, int shownLast) {
        if (first < shownFirst) {
            bar->setValue(first);
        } else if (last > shownLast) {
            // A cell larger than the view shows its start.
            bar->setValue(std::min(first, last - (shownLast - shownFirst)));
        }
    };
    bring(area->horizontalScrollBar(), cell.left(), cell.right(), shown.left(), shown.right());
    bring(area->verticalScrollBar(), cell.top(), cell.bottom(), shown.top(), shown.bottom());
}

void TPanelPicture::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (mods == Qt::NoModifier && !shift) {
            event->accept();
            if (HighlightIndex() >= 0) {
                emit pressed(Qt::LeftButton);
            }
            return;
        }
        break;
    case Qt::Key_F10:
        if (mods == Qt::NoModifier && shift) {
            event->accept();
            if (HighlightIndex() >= 0) {
                emit pressed(Qt::RightButton);
            }
            return;
        }
        break;
    case Qt::Key_Menu:
        event->accept();
        if (HighlightIndex() >= 0) {
            emit pressed(Qt::RightButton);
        }
        return;
    default:
        if ((mods == Qt::NoModifier || mods == Qt::ControlModifier) && !shift &&
            MoveByKey(*event)) {
            event->accept();
            return;
        }
        break;
    }
    QWidget::keyPressEvent(event);
}

// Back from a command editor or a label: the view of commands shows what was registered.
void TPanelPicture::focusInEvent(QFocusEvent* event) {
    if (Overlay) {
        update();
    }
    QWidget::focusInEvent(event);
}

bool TPanelPicture::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    // Drawn by Qt over the window, never into the picture. Once the pointer or a key has
    // moved the highlight, the highlighted cell speaks: it is the one a click acts on.
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint pos = help->pos();
    const int column = Moved ? Column : cellOf(pos.x(), CellWidth);
    const int row = Moved ? Row : cellOf(pos.y(), CellHeight);
    if (pos.x() < 0 || pos.y() < 0 || !Image || pos.y() >= Image->height() ||
        !InGrid(column, row) || !Summary) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), kiki::plainToolTip(Summary(row * ColumnCount + column)),
                       this, CellRect(column, row));
    return true;
}
