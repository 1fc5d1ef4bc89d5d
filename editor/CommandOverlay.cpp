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

CellMark cellMark(const kiki::panel::CButtonInfo& cell) {
    const auto& code = cell.Code;
    if (cell.isLearnedRemote()) {
        return {learnedColour, QStringLiteral(u"学習 %1").arg(cell.CodeCount)};
    }
    switch (code[0]) {
    case ' ':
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

CommandView::CommandView(QWidget* window, TPanelPicture* picture, CellLookup cell)
    : QObject(window), Picture(picture), Cell(std::move(cell)) {
    auto* shortcut = new QShortcut(commandViewKey(), window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &CommandView::Toggle);
}

bool CommandView::Shown() const {
    return Picture->OverlayShown();
}

void CommandView::Toggle() {
    if (Shown()) {
        Picture->SetOverlay({});
        return;
    }
    Picture->SetOverlay([lookup = Cell](QPainter& painter, int index, const QRect& cell) {
        if (const kiki::panel::CButtonInfo* button = lookup(index)) {
            paintCellMark(painter, cell, cellMark(*button));
        }
    });
}

} // namespace kiki::editor
