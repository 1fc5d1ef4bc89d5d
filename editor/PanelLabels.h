#pragma once
// The labels the panel editor writes into the panel picture, one per cell: a new label
// replaces the cell's earlier one. Each labelled cell's pixels from before its first label
// are kept, but only where labels have been: the union of their boxes, not the whole cell.
#include <QFont>
#include <QImage>
#include <QRect>
#include <cstddef>
#include <map>

namespace kiki::editor {

class PanelLabels {
public:
    // The picture is owned by the caller and outlives this object.
    explicit PanelLabels(QImage& picture) : Picture(picture) {}

    // Forgets every cell's earlier pixels: the picture was loaded afresh.
    void Reset() { Unlabelled.clear(); }

    // Writes text as the only label of the cell at index, whose pixel rectangle is cell:
    // black on white at its corner + 2, clipped to the inside of the cell's frame. An empty
    // text takes the label away. Returns the rectangle of the picture that may have changed.
    QRect Draw(int index, const QRect& cell, const QString& text, const QFont& font);

    // The rectangle Draw may change for the same arguments, before it is called.
    QRect Reach(int index, const QRect& cell, const QString& text, const QFont& font) const;

    // The bytes held for the cells' earlier pixels.
    size_t HeldBytes() const;

private:
    struct Pixels {
        QRect area;
        QImage image;
    };

    QRect Box(const QRect& cell, const QString& text, const QFont& font) const;

    QImage& Picture;
    std::map<int, Pixels> Unlabelled;
};

} // namespace kiki::editor
