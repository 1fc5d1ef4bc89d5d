#pragma once
// The labels the panel editor writes into the panel picture, one per cell. A cell whose label
// is known keeps its inside as it is without the label, so that a new label (or an empty one)
// replaces the old one without a trace. A cell not known yet (a panel without its labels
// file, or one whose bitmap was changed by another program) may carry a label drawn earlier
// as pixels: its first label clears the label line first.
#include "LabelSidecar.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace kiki::editor {

using kiki::panel::CellLabel;
using kiki::panel::KnownLabel;
using kiki::panel::LabelSize;
using kiki::panel::LabelStyle;

// The font of a label of the given size; standard is the picture's default font.
QFont labelFont(const QFont& standard, LabelSize size);

// Where a label's lines go in a cell: each line's text and its box (as wide as the text, one
// line high). Lines wrap at word boundaries, or between any two characters where there is
// none (Japanese); what needs more lines than the cell holds is cut, the last line ending
// in "…".
struct LabelLines {
    std::vector<std::pair<QString, QRect>> lines;
    bool cut = false;
};
// Measured on the picture, where the label is drawn.
LabelLines layoutLabel(const QImage& picture, const QRect& cell, const CellLabel& label,
                       const QFont& standard);

// Draws label into the cell of picture, black on white, inside the cell's frame.
void drawLabel(QImage& picture, const QRect& cell, const CellLabel& label, const QFont& standard);

class PanelLabels {
public:
    // The picture is owned by the caller and outlives this object.
    explicit PanelLabels(QImage& picture) : Picture(picture) {}

    // The picture was loaded afresh: the known labels are those of its labels file (none when
    // it has none that belongs to this bitmap).
    // The picture is cut into cells of the given size, `columns` across. A cell of the file
    // whose pixels another program has changed since is not known: each is compared with the
    // picture when it is first asked for.
    void Reset(std::map<int, KnownLabel> known, int buttonWidth, int buttonHeight, int columns) {
        Cells = std::move(known);
        LoadedFile = !Cells.empty();
        ButtonWidth = buttonWidth;
        ButtonHeight = buttonHeight;
        Columns = columns;
    }

    // The known label of a cell; nullptr when the cell's label is not known.
    const CellLabel* Label(int index) const;
    std::optional<KnownLabel> Known(int index) const;
    // Puts a cell back to a state Known returned (undo and redo).
    void SetKnown(int index, std::optional<KnownLabel> known);
    bool Empty() const { return Cells.empty(); }
    // Whether the known labels came from a labels file when the picture was loaded.
    bool FromFile() const { return LoadedFile; }

    // Writes label as the cell's only label (the cell at index, whose pixel rectangle is
    // cell). A known cell is first restored from its pixels without label; a cell not known
    // yet first has its label line cleared: from its corner + 2 across its inside, one line
    // of the standard font high, white as the grid is drawn.
    void Write(int index, const QRect& cell, const CellLabel& label, const QFont& standard);

    // The labels file for the grid.
    QByteArray SidecarBytes(int rows);

    // The rectangle a label on cell may change: the cell's inside, within the picture.
    QRect Inside(const QRect& cell) const;

    // The bytes held for the cells' pixels without label.
    size_t HeldBytes() const;

private:
    // The cell's entry once it is compared with the picture; end() when it is not known.
    std::map<int, KnownLabel>::iterator Checked(int index) const;

    QImage& Picture;
    mutable std::map<int, KnownLabel> Cells;
    bool LoadedFile = false;
    int ButtonWidth = 1;
    int ButtonHeight = 1;
    int Columns = 1;
};

} // namespace kiki::editor
