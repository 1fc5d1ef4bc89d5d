/*
 * Breaks a label's text into lines that fit a cell, paints them into the panel picture and
 * remembers what lay beneath, so that a later label can take its place. Write asks Checked what is
 * known of the cell, puts back the pixels without label, draws through drawLabel and layoutLabel,
 * and takes a digest of the finished cell. Label and Known look up through Checked too, which
 * forgets an entry whose digest no longer matches the picture. SetKnown changes the entry alone,
 * so its caller must bring the picture to the same state.
 */
#include "PanelLabels.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace kiki::editor {
namespace {

const QString ellipsis = QStringLiteral(u"…");

// The area a label's lines take: from the cell's corner + 2 to the inside edge of its frame.
QRect labelArea(const QRect& cell) {
    // A cell 40 pixels wide at x = 0 gives columns 2 to 38, leaving the frame at 39 untouched. The
    // lower bound of 1 keeps the area from being empty in a tiny cell.
    return QRect(cell.left() + 2, cell.top() + 2, std::max(1, cell.width() - 3),
                 std::max(1, cell.height() - 3));
}

QString withoutTrailingSpace(QString line) {
    while (!line.isEmpty() && line.back().isSpace()) {
        line.chop(1);
    }
    return line;
}

// The longest start of text that fits width with "…" after it.
QString cutToFit(QString text, const QFontMetrics& metrics, int width) {
    text = withoutTrailingSpace(text);
    while (!text.isEmpty() && metrics.horizontalAdvance(text + ellipsis) > width) {
        // A character outside the basic plane is two UTF-16 units; both go at once, so that no
        // half of a pair is left. When nothing fits, the result is the ellipsis alone, even if
        // that is wider than width.
        text.chop(text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1);
        text = withoutTrailingSpace(text);
    }
    return text + ellipsis;
}

} // namespace

QFont labelFont(const QFont& standard, LabelSize size) {
    if (size == LabelSize::Standard) {
        return standard;
    }
    QFont font = standard;
    // pixelSize is -1 for a font set in points, hence the fallback. From a base of 11, Small gives
    // 44 / 5 = 8 and the largest size 33 / 2 = 16.
    const int base = standard.pixelSize() > 0 ? standard.pixelSize() : 11;
    font.setPixelSize(size == LabelSize::Small ? std::max(8, base * 4 / 5) : base * 3 / 2);
    return font;
}

LabelLines layoutLabel(const QImage& picture, const QRect& cell, const CellLabel& label,
                       const QFont& standard) {
    LabelLines result;
    if (label.text.isEmpty()) {
        return result;
    }
    const QFont font = labelFont(standard, label.style.size);
    const QFontMetrics metrics(font, &picture);
    const QRect area = labelArea(cell);
    const int lineHeight = std::max(1, metrics.height());
    // At least one line is laid out even when the cell is lower than the font; drawLabel's
    // clipping then keeps it off the frame.
    const int fit = std::max(1, area.height() / lineHeight);
    // A line break or a control character typed elsewhere is a space here: a label is lines
    // of the cell's width, never of the text's own making.
    QString text = label.text;
    // Each character is replaced one for one, so the text keeps its length.
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) {
            c = u' ';
        }
    }
    QTextLayout layout(text, font, &picture);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> spans;
    layout.beginLayout();
    // Lines past the cell's height are laid out too, since their number tells whether the label is
    // cut.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    QStringList lines;
    for (size_t i = 0; i < spans.size() && i < static_cast<size_t>(fit); ++i) {
        lines << withoutTrailingSpace(text.mid(spans[i].first, spans[i].second));
    }
    // The last visible line is rebuilt from its start to the end of the whole text and then
    // shortened, so it can hold more than the wrapped line did. As fit is at least 1, lines is not
    // empty here.
    if (spans.size() > static_cast<size_t>(fit)) {
        result.cut = true;
        lines.back() =
            cutToFit(text.mid(spans[static_cast<size_t>(fit) - 1].first), metrics, area.width());
    }
    const int block = lineHeight * static_cast<int>(lines.size());
    int top = area.top();
    // Two lines of 12 in an area 37 high start (37 - 24) / 2 = 6 below its top. A block higher
    // than the area stays at the top.
    if (label.style.centred) {
        top += std::max(0, (area.height() - block) / 2);
    }
    for (const QString& line : lines) {
        const int width = metrics.horizontalAdvance(line);
        const int left = label.style.centred ? area.left() + std::max(0, (area.width() - width) / 2)
                                             : area.left();
        result.lines.emplace_back(line, QRect(left, top, width, lineHeight));
        top += lineHeight;
    }
    return result;
}

void drawLabel(QImage& picture, const QRect& cell, const CellLabel& label, const QFont& standard) {
    const LabelLines laid = layoutLabel(picture, cell, label, standard);
    if (laid.lines.empty()) {
        return;
    }
    QPainter painter(&picture);
    // This is the rectangle that Inside returns, so restoring it removes everything drawn here.
    painter.setClipRect(cell.adjusted(1, 1, -1, -1) & picture.rect());
    painter.setFont(labelFont(standard, label.style.size));
    painter.setPen(Qt::black);
    for (const auto& [line, box] : laid.lines) {
        painter.fillRect(box, Qt::white);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    }
}

std::map<int, KnownLabel>::iterator PanelLabels::Checked(int index) const {
    auto found = Cells.find(index);
    // Each entry is compared once; later calls trust the flag. Cells is mutable because even a
    // const lookup may set the flag or drop the entry.
    if (found == Cells.end() || found->second.checked) {
        return found;
    }
    const QRect inside =
        kiki::panel::cellInside(Picture, index, ButtonWidth, ButtonHeight, Columns);
    // With other pixels in the cell, the stored ones without label are out of date, and restoring
    // them would overwrite the newer picture.
    if (kiki::panel::cellPixelsDigest(Picture, inside) != found->second.labelledDigest) {
        Cells.erase(found);
        return Cells.end();
    }
    found->second.checked = true;
    return found;
}

// The pointer leads into Cells and must not be kept across Reset or SetKnown, which can remove the
// entry.
const CellLabel* PanelLabels::Label(int index) const {
    const auto found = Checked(index);
    return found == Cells.end() ? nullptr : &found->second.label;
}

std::optional<KnownLabel> PanelLabels::Known(int index) const {
    const auto found = Checked(index);
    if (found == Cells.end()) {
        return std::nullopt;
    }
    return found->second;
}

// An entry obtained from Known is already marked as checked, so its digest is not compared with
// the picture again.
void PanelLabels::SetKnown(int index, std::optional<KnownLabel> known) {
    if (known) {
        Cells.insert_or_assign(index, std::move(*known));
    } else {
        Cells.erase(index);
    }
}

QRect PanelLabels::Inside(const QRect& cell) const {
    return cell.adjusted(1, 1, -1, -1) & Picture.rect();
}

void PanelLabels::Write(int index, const QRect& cell, const CellLabel& label,
                        const QFont& standard) {
    const QRect inside = Inside(cell);
    if (inside.isEmpty()) {
        return;
    }
    KnownLabel known;
    if (const auto found = Checked(index); found != Cells.end()) {
        known = found->second;
        // The pixels are decoded on the first write to the cell. Data that cannot be decoded gives
        // a null image, which the size test below turns into a cell not known.
        if (known.unlabelled.isNull()) {
            known.unlabelled =
                QImage::fromData(known.unlabelledPng, "png").convertToFormat(QImage::Format_RGB32);
        }
        // Pixels that do not fit this cell are no use: the cell is treated as not known.
        if (known.unlabelled.size() != inside.size()) {
            known = KnownLabel{};
        }
    }
    if (known.unlabelled.isNull()) {
        known.unlabelled = Picture.copy(inside);
        known.unlabelledPng.clear();
        const QFontMetrics metrics(standard, &Picture);
        const QRect band =
            QRect(cell.left() + 2, cell.top() + 2, cell.width() - 3, metrics.height()) & inside;
        // The band is in picture coordinates, while the copy starts at inside's corner, hence the
        // shift.
        if (!band.isEmpty()) {
            QPainter painter(&known.unlabelled);
            painter.fillRect(band.translated(-inside.topLeft()), Qt::white);
        }
    }
    {
        // The painter has its own scope because drawLabel opens another on the same picture, and
        // an image takes one at a time. Source mode replaces the pixels instead of blending them.
        QPainter painter(&Picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(inside.topLeft(), known.unlabelled);
    }
    drawLabel(Picture, cell, label, standard);
    known.label = label;
    // Taken after drawing, over the pixels that Checked will compare; its cellInside must
    // therefore give the same rectangle as Inside.
    known.labelledDigest = kiki::panel::cellPixelsDigest(Picture, inside);
    known.checked = true;
    Cells.insert_or_assign(index, std::move(known));
}

// Cells is moved into the sidecar and back to spare a copy of the images, so it is empty while the
// bytes are made.
QByteArray PanelLabels::SidecarBytes(int rows) {
    // A cell not compared with the picture yet is as it was loaded: its digest stays.
    kiki::panel::LabelSidecar sidecar{ButtonWidth, ButtonHeight, Columns, rows, std::move(Cells)};
    QByteArray bytes = kiki::panel::labelSidecarBytes(sidecar);
    // The encoded pixels stay with the cells, for the next save.
    Cells = std::move(sidecar.cells);
    return bytes;
}

size_t PanelLabels::HeldBytes() const {
    size_t bytes = 0;
    for (const auto& [index, known] : Cells) {
        bytes += static_cast<size_t>(known.unlabelled.sizeInBytes() + known.unlabelledPng.size());
    }
    return bytes;
}

} // namespace kiki::editor
