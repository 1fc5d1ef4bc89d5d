#pragma once
// The panel editor: the panel's bitmap above a button panel. The pointer highlights a cell;
// a left click gives that cell its command in the command editor, a right click writes a
// short label onto the picture. The table is lent by the main window for the editor's life.
#include <QDialog>
#include <QImage>
#include <QMargins>
#include <map>
#include <memory>

namespace kiki::panel {
class CPanelTable;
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

    // A cell was registered through the command editor, or a label drawn, since the last
    // successful save.
    bool IsModified() const { return Modified; }
    // The cell a click acts on: the one last highlighted, cell 0 before the pointer has
    // moved; -1 when the pointer last moved outside the grid.
    int HoverIndex() const;
    // The picture that is saved as the bitmap, with the labels drawn on it.
    const QImage& Picture() const { return PanelImage; }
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
    void DrawLabel(const QString& text);

    void FitOnScreen();
    QMargins EstimatedFrame() const;

    std::unique_ptr<Ui::TPanelEditFm> ui;
    kiki::panel::CPanelTable* Table = nullptr;
    bool Modified = false;
    QImage PanelImage;
    // Each labelled cell's pixels from before its first label, by cell index: a new label
    // replaces the old one instead of being drawn over it.
    std::map<int, QImage> UnlabelledCells;
    QMargins FittedFrame; // the frame the window's size and place were worked out for
};
