#include "PanelUndo.h"

#include "CPanelTable.h"
#include "CellClipboard.h"
#include "PanelLabels.h"

#include <QPainter>
#include <algorithm>

namespace kiki::editor {

bool sameContent(const kiki::panel::CButtonInfo& a, const kiki::panel::CButtonInfo& b) {
    // As the table file would hold them: an external program's key letter is given afresh at
    // every save, and what a kind does not write (a relay cell's old texts) is no content.
    return encodeCell(a) == encodeCell(b);
}

CellChange::CellChange(const QString& text, kiki::panel::CPanelTable& table, int index,
                       kiki::panel::CButtonInfo before)
    : QUndoCommand(text), Table(table), CellIndex(index), Before(std::move(before)),
      After(table.GetButton(index)) {}

void CellChange::undo() {
    Table.GetButton(CellIndex) = Before;
}

void CellChange::redo() {
    Table.GetButton(CellIndex) = After;
}

LabelChange::LabelChange(QImage& picture, PanelLabels& labels, int index, const QRect& cell,
                         kiki::panel::CellLabel label, const QFont& font)
    : QUndoCommand(QStringLiteral(u"文字列入力")), Picture(picture), Labels(labels),
      CellIndex(index), Cell(cell), Label(std::move(label)), Font(font) {}

void LabelChange::undo() {
    Swap();
    Labels.SetKnown(CellIndex, Before);
}

void LabelChange::redo() {
    if (Drawn) {
        Swap();
        Labels.SetKnown(CellIndex, After);
        return;
    }
    Drawn = true;
    Before = Labels.Known(CellIndex);
    const QRect reach = Labels.Inside(Cell);
    const QImage before = Picture.copy(reach);
    Labels.Write(CellIndex, Cell, Label, Font);
    After = Labels.Known(CellIndex);
    // Only the pixels that changed are kept: the same label written again keeps none.
    int left = reach.width();
    int top = reach.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < reach.height(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* now =
            reinterpret_cast<const QRgb*>(Picture.constScanLine(reach.top() + y)) + reach.left();
        for (int x = 0; x < reach.width(); ++x) {
            if (was[x] != now[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        // No pixel changed. A label that becomes known (or changes its text or look without a
        // pixel changing) is still a change: the labels file says otherwise now. An empty
        // label on a cell whose label was not known tells nothing new.
        const bool sameLabel = Before && After && Before->label == After->label;
        const bool nothingKnown = !Before && After && After->label.text.isEmpty();
        if (sameLabel || nothingKnown || !After) {
            Labels.SetKnown(CellIndex, Before);
            setObsolete(true); // no step, and the panel is not modified
        }
        return;
    }
    const QRect changed(QPoint(left, top), QPoint(right, bottom));
    Changed = changed.translated(reach.topLeft());
    Other = before.copy(changed);
}

void LabelChange::Swap() {
    if (Changed.isEmpty()) {
        return;
    }
    const QImage current = Picture.copy(Changed);
    QPainter painter(&Picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(Changed.topLeft(), Other);
    painter.end();
    Other = current;
}

} // namespace kiki::editor
