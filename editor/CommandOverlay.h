#pragma once
// The view of every cell's command: each cell of the panel editor's picture marked with its
// kind in colour and a short text. Drawn on the screen only, over the picture, never into
// the picture that is saved.
#include <QColor>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>

class QPainter;
class QRect;
class QWidget;
class TPanelPicture;

namespace kiki::panel {
class CButtonInfo;
}

namespace kiki::editor {

// The key that shows and hides the view.
QKeySequence commandViewKey();

// A cell's mark: no colour (invalid) for a cell without a command.
struct CellMark {
    QColor colour;
    QString text;
};
CellMark cellMark(const kiki::panel::CButtonInfo& cell);

// Tints the cell with the mark's colour, frames it and writes the text at its bottom, all
// inside the cell.
void paintCellMark(QPainter& painter, const QRect& cell, const CellMark& mark);

// Writes a cell's label text whole (wrapped, however much the picture had to cut it) at the
// top of the cell, above the mark's text.
void paintCellLabel(QPainter& painter, const QRect& cell, const QString& label);

// Shows and hides the view over a picture by the key, anywhere in window.
class CommandView : public QObject {
    Q_OBJECT
public:
    using CellLookup = std::function<const kiki::panel::CButtonInfo*(int index)>;
    // A cell's label text, empty when it has none or it is not known.
    using LabelLookup = std::function<QString(int index)>;
    CommandView(QWidget* window, TPanelPicture* picture, CellLookup cell, LabelLookup label = {});

    bool Shown() const;
    void Toggle();

private:
    TPanelPicture* Picture;
    CellLookup Cell;
    LabelLookup Label;
};

} // namespace kiki::editor
