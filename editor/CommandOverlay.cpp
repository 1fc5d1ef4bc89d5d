/*
 * Works out a colour and a short text for a cell's command and paints them, with the cell's label,
 * over the panel picture. Toggle gives the picture a drawing callback or takes it away again; the
 * callback receives a painter, a cell index and the cell's rectangle. It looks the cell up, turns
 * its code into a mark, paints that first and then the label on top. Whether the view is on is
 * known from the picture alone, so no second flag has to be kept in step.
 */
#include "CommandOverlay.h"

#include "CButtonInfo.h"
#include "Cp932.h"
#include "PanelEditFormPicture.h"

#include <QFontMetrics>
#include <QPainter>
#include <QShortcut>
#include <algorithm>
#include <string_view>

namespace kiki::editor {
namespace {

// One colour a kind, apart from the highlight's pure red and from each other.
const QColor relayColour(240, 140, 0);
const QColor learnedColour(0, 90, 230);
const QColor panelColour(0, 150, 60);
const QColor externalColour(150, 50, 200);
const QColor closeColour(120, 70, 40);
const QColor unknownColour(128, 128, 128);

// Relay numbers are held as one character: '0' to '9' are 0 to 9 and 'A' to 'V' go on from 10, so
// 'V' gives 21 + 10 = 31. Any other character, lower case included, reads as "?".
QString relayNumber(char n) {
    if (n >= '0' && n <= '9') {
        return QString::number(n - '0');
    }
    if (n >= 'A' && n <= 'V') {
        return QString::number(n - 'A' + 10);
    }
    return QStringLiteral("?");
}

} // namespace

QKeySequence commandViewKey() {
    return QKeySequence(Qt::Key_F2);
}

// The learned remote is tested first because the switch below has no case for it; it would end as
// unknown.
CellMark cellMark(const kiki::panel::CButtonInfo& cell) {
    const auto& code = cell.Code;
    if (cell.isLearnedRemote()) {
        return {learnedColour, QStringLiteral(u"学習 %1").arg(cell.CodeCount)};
    }
    switch (code[0]) {
    case ' ':
        // Only two leading blanks mean no command. A blank followed by something else gets the
        // unknown mark, so an odd code stays visible.
        if (code[1] == ' ') {
            return {};
        }
        break;
    case 'X':
        return {relayColour, QStringLiteral(u"リレー %1").arg(relayNumber(code[1]))};
    case 'G':
        return {panelColour,
                QStringLiteral(u"→%1").arg(cp932::toUnicode(std::string_view(&code[1], 1)))};
    case 'R':
        return {externalColour, QStringLiteral(u"外部")};
    case 'Q':
        return {closeColour, QStringLiteral(u"閉じる")};
    default:
        break;
    }
    return {unknownColour, QStringLiteral("?")};
}

// Changes the painter's clip, pen, brush and font and leaves them changed, so the caller has to
// save and restore around it.
void paintCellMark(QPainter& painter, const QRect& cell, const CellMark& mark) {
    if (!mark.colour.isValid()) {
        return;
    }
    painter.setClipRect(cell, Qt::IntersectClip);
    QColor tint = mark.colour;
    tint.setAlpha(70);
    painter.fillRect(cell, tint);
    const QRect inner = cell.adjusted(2, 2, -2, -2);
    if (inner.width() > 1 && inner.height() > 1) {
        painter.setPen(QPen(mark.colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner.adjusted(1, 1, -1, -1));
    }
    if (mark.text.isEmpty()) {
        return;
    }
    QFont font = painter.font();
    // A third of the cell's height, held to 8 to 14 pixels: a cell 30 high gets 10, one 60 high
    // gets 14 rather than 20.
    font.setPixelSize(std::clamp(cell.height() / 3, 8, 14));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // At the bottom, where a label (drawn at the top left) is not hidden.
    const QRect box(cell.left() + 3, cell.bottom() - 2 - metrics.height(),
                    std::min(metrics.horizontalAdvance(mark.text) + 4, cell.width() - 6),
                    metrics.height());
    painter.fillRect(box, mark.colour);
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, mark.text);
}

namespace {
const QColor labelColour(40, 40, 40);
} // namespace

void paintCellLabel(QPainter& painter, const QRect& cell, const QString& label) {
    if (label.isEmpty()) {
        return;
    }
    painter.setClipRect(cell, Qt::IntersectClip);
    QFont font = painter.font();
    font.setPixelSize(std::clamp(cell.height() / 4, 8, 12));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Above the mark's text at the bottom, which takes a line and a little more.
    const int room = std::max(metrics.height(), cell.height() - 8 - 2 * metrics.height());
    // With a cell 60 high and a line height of 15 the room is 60 - 8 - 30 = 22 pixels. In a low
    // cell the sum can fall below one line, and then one line's height is used.
    const QRect area(cell.left() + 3, cell.top() + 3, cell.width() - 6, room);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
    // Measured with the same flags and inset as the drawing below, so the dark backing is as high
    // as the wrapped text, but no higher than the area.
    const QRect used = metrics.boundingRect(area.adjusted(2, 0, -2, 0), flags, label) & area;
    QColor back = labelColour;
    back.setAlpha(220);
    painter.fillRect(QRect(area.left(), area.top(), area.width(), used.height()), back);
    painter.setPen(Qt::white);
    painter.drawText(area.adjusted(2, 0, -2, 0), flags, label);
}

CommandView::CommandView(QWidget* window, TPanelPicture* picture, CellLookup cell,
                         LabelLookup label)
    : QObject(window), Picture(picture), Cell(std::move(cell)), Label(std::move(label)) {
    auto* shortcut = new QShortcut(commandViewKey(), window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &CommandView::Toggle);
}

bool CommandView::Shown() const {
    // Asks the picture, so the answer stays right even if the overlay was set or removed by other
    // code.
    return Picture->OverlayShown();
}

void CommandView::Toggle() {
    if (Shown()) {
        Picture->SetOverlay({});
        return;
    }
    // The callback holds copies of both lookups and not this object, so it does not depend on the
    // CommandView's lifetime.
    Picture->SetOverlay(
        [lookup = Cell, label = Label](QPainter& painter, int index, const QRect& cell) {
            if (const kiki::panel::CButtonInfo* button = lookup(index)) {
                painter.save();
                paintCellMark(painter, cell, cellMark(*button));
                painter.restore();
            }
            if (label) {
                paintCellLabel(painter, cell, label(index));
            }
        });
}

} // namespace kiki::editor
