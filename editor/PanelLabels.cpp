#include "PanelLabels.h"

#include <QFontMetrics>
#include <QPainter>

namespace kiki::editor {

// Where a label may leave pixels: its white box from the cell's corner + 2, and around it
// what a glyph may reach beyond its advance and line height, inside the cell's frame.
QRect PanelLabels::Box(const QRect& cell, const QString& text, const QFont& font) const {
    if (text.isEmpty()) {
        return {};
    }
    // Measured on the picture, where it is drawn.
    const QFontMetrics metrics(font, &Picture);
    const int reach = metrics.height();
    const QRect inside = cell.adjusted(1, 1, -1, -1) & Picture.rect();
    return QRect(cell.topLeft() + QPoint(2, 2),
                 QSize(metrics.horizontalAdvance(text), metrics.height()))
               .adjusted(-reach, -reach, reach, reach) &
           inside;
}

QRect PanelLabels::Reach(int index, const QRect& cell, const QString& text,
                         const QFont& font) const {
    const auto found = Unlabelled.find(index);
    return (found == Unlabelled.end() ? QRect() : found->second.area) | Box(cell, text, font);
}

QRect PanelLabels::Draw(int index, const QRect& cell, const QString& text, const QFont& font) {
    const QRect box = Box(cell, text, font);
    auto found = Unlabelled.find(index);
    const QRect before = found == Unlabelled.end() ? QRect() : found->second.area;
    const QRect area = before | box;
    if (area.isEmpty()) {
        return {};
    }
    if (area != before) {
        // Outside the earlier labels' boxes the cell still shows its own pixels.
        Pixels grown{area, Picture.copy(area)};
        if (found != Unlabelled.end()) {
            QPainter into(&grown.image);
            into.setCompositionMode(QPainter::CompositionMode_Source);
            into.drawImage(before.topLeft() - area.topLeft(), found->second.image);
        }
        found = Unlabelled.insert_or_assign(index, std::move(grown)).first;
    }
    QPainter painter(&Picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), found->second.image);
    if (!box.isEmpty()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(box);
        painter.setFont(font);
        const QFontMetrics metrics(font, &Picture);
        const QRect full(cell.topLeft() + QPoint(2, 2),
                         QSize(metrics.horizontalAdvance(text), metrics.height()));
        painter.fillRect(full, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(full, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    return area;
}

size_t PanelLabels::HeldBytes() const {
    size_t bytes = 0;
    for (const auto& [index, pixels] : Unlabelled) {
        bytes += static_cast<size_t>(pixels.image.sizeInBytes());
    }
    return bytes;
}

} // namespace kiki::editor
