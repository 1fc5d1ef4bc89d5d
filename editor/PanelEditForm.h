#pragma once
// The panel editor: the panel's bitmap above a button panel. The pointer highlights a cell;
// a left click gives that cell its command in the command editor, a right click writes a
// short label onto the picture. The table is lent by the main window for the editor's life.
#include <QDialog>
#include <QImage>
#include <QMargins>
#include <QUndoStack>
#include <memory>

namespace kiki::panel {
class CPanelTable;
struct CellLabel;
} // namespace kiki::panel
namespace kiki::editor {
class PanelLabels;
}

namespace Ui {
class TPanelEditFm;
}

class TPanelPicture;

class TPanelEditFm : public QDialog {
    Q_OBJECT
public:
    explicit TPanelEditFm(QWidget* owner);
    ~TPanelEditFm() override;

    // Takes the table and loads its bitmap; sizes and centres the window. False when the
    // bitmap cannot be loaded (the user has been told): the window must not be shown then.
    bool Bind(kiki::panel::CPanelTable& table);

    // The panel differs from its last successful save by a step of the undo stack: a
    // registration in the command editor, a label, a paste or a cleared cell.
    bool IsModified() const { return !Undo.isClean(); }
    // Whether the picture differs from the one last read or saved: a label step lies between
    // the saved state and this one (or the saved state is out of the undo history's reach).
    bool IsPictureModified() const;
    QUndoStack& UndoStack() { return Undo; }
    // The cell a click acts on: the one last highlighted, cell 0 before the pointer has
    // moved; -1 when the pointer last moved outside the grid.
    int HoverIndex() const;
    // The picture that is saved as the bitmap, with the labels drawn on it.
    const QImage& Picture() const { return PanelImage; }
    // The cell's label when it is known (written since the panel was opened, or read from
    // its labels file); nullptr when it is not.
    const kiki::panel::CellLabel* KnownLabel(int index) const;
    // The panel being edited (for checks that compare it with the saved files).
    const kiki::panel::CPanelTable* PanelTable() const { return Table; }
    // The widget showing the picture, which takes the pointer and the keyboard focus.
    TPanelPicture* PictureWidget() const;

    // The close box, Escape and "キャンセル" all end here: with unsaved registrations or
    // labels the user is asked first, and the window stays open unless the answer is Yes.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormMouseDown(Qt::MouseButton button);
    void SaveButtonClick();
    void SaveQuitClick();
    void TyuusiButtonClick();
    bool Save();
    void DrawLabel(int index, const kiki::panel::CellLabel& label);
    void WriteLabels();
    QRect CellRect(int index) const;
    // The cell's tooltip and screen-reader description: its command, and its label's text.
    QString CellSummary(int index) const;
    void AddEditActions();
    // Ctrl+C, Ctrl+V and Delete on the highlighted cell.
    void CopyCell();
    void PasteCell();
    void ClearCell();

    void FitOnScreen();
    QMargins EstimatedFrame() const;

    std::unique_ptr<Ui::TPanelEditFm> ui;
    kiki::panel::CPanelTable* Table = nullptr;
    QImage PanelImage;
    // A new label on a cell replaces its old one instead of being drawn over it.
    std::unique_ptr<kiki::editor::PanelLabels> Labels;
    // Its clean state is the last save.
    QUndoStack Undo;
    QMargins FittedFrame; // the frame the window's size and place were worked out for
};
