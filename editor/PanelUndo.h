#pragma once
// The panel editor's changes as undoable steps: a cell's command replaced (a registration
// in the command editor, a paste, a cell cleared) and a label written into the picture.
#include "CButtonInfo.h"
#include "LabelSidecar.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QUndoCommand>
#include <functional>
#include <optional>

namespace kiki::panel {
class CPanelTable;
}

namespace kiki::editor {

class PanelLabels;

// The most steps the editor keeps.
inline constexpr int MaxUndoSteps = 200;

// What counts as a change, for every step of the editor: a cell changes when the table file
// would hold it otherwise, the picture when a pixel differs. An action that changes neither
// adds no step and leaves the panel unmodified.
// Whether two cells hold the same command and texts.
bool sameContent(const kiki::panel::CButtonInfo& a, const kiki::panel::CButtonInfo& b);

// A cell's whole content before and after a change already made to it. The first redo
// (when the step is pushed) finds the cell changed and leaves it.
class CellChange : public QUndoCommand {
public:
    CellChange(const QString& text, kiki::panel::CPanelTable& table, int index,
               kiki::panel::CButtonInfo before);

    void undo() override;
    void redo() override;
    int Index() const { return CellIndex; }

private:
    kiki::panel::CPanelTable& Table;
    int CellIndex;
    kiki::panel::CButtonInfo Before;
    kiki::panel::CButtonInfo After;
};

// A label written on a cell. The first redo writes it (and makes the step obsolete, so that
// the stack drops it, when neither a pixel nor the cell's known label changed); from then on
// undo and redo swap the pixels that changed (their bounding rectangle, no more) with the
// ones the step holds, and put back the cell's known label of that side.
class LabelChange : public QUndoCommand {
public:
    LabelChange(QImage& picture, PanelLabels& labels, int index, const QRect& cell,
                kiki::panel::CellLabel label, const QFont& font);

    void undo() override;
    void redo() override;
    // The part of the picture the step restores, empty when the label changed no pixel.
    QRect Area() const { return Changed; }
    size_t HeldBytes() const { return static_cast<size_t>(Other.sizeInBytes()); }

private:
    void Swap();

    QImage& Picture;
    PanelLabels& Labels;
    int CellIndex;
    QRect Cell;
    kiki::panel::CellLabel Label;
    QFont Font;
    bool Drawn = false;
    QRect Changed;
    QImage Other; // the pixels of Changed in the other state
    // The cell's known label before and after the step (with its pixels without label, which
    // the labels share).
    std::optional<kiki::panel::KnownLabel> Before;
    std::optional<kiki::panel::KnownLabel> After;
};

} // namespace kiki::editor
