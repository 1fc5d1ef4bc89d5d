#pragma once
// The panel editor: the panel's bitmap above a button panel. The pointer highlights a cell;
// a left click gives that cell its command in the command editor, a right click writes a
// short label onto the picture. The table is lent by the main window for the editor's life.
#include <QDialog>
#include <QImage>
#include <memory>

namespace kiki::panel {
class CPanelTable;
}

namespace Ui {
class TPanelEditFm;
}

class TPanelEditFm : public QDialog {
    Q_OBJECT
public:
    explicit TPanelEditFm(QWidget* owner);
    ~TPanelEditFm() override;

    // Takes the table and loads its bitmap; sizes and centres the window. False when the
    // bitmap cannot be loaded (the user has been told): the window must not be shown then.
    bool Bind(kiki::panel::CPanelTable& table);

    // A cell was registered through the command editor since the last successful save.
    bool IsModified() const { return Modified; }
    // The cell a click acts on: the one last highlighted, cell 0 before the pointer has
    // moved; -1 when the pointer last moved outside the grid.
    int HoverIndex() const;
    // The picture that is saved as the bitmap, with the labels drawn on it.
    const QImage& Picture() const { return PanelImage; }

    // The close box, Escape and "キャンセル" all end here: with unsaved registrations the
    // user is asked first, and the window stays open unless the answer is Yes.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormMouseMove(const QPoint& pos);
    void FormMouseDown(Qt::MouseButton button);
    void SaveButtonClick();
    void SaveQuitClick();
    void TyuusiButtonClick();
    bool Save();
    void DrawLabel(const QString& text);

    bool InGrid(int column, int row) const;
    QRect CellRect(int column, int row) const;
    void CentreOnScreen();

    std::unique_ptr<Ui::TPanelEditFm> ui;
    kiki::panel::CPanelTable* Table = nullptr;
    bool Modified = false;
    QImage PanelImage;
    int CellWidth = 1;
    int CellHeight = 1;
    int HoverColumn = 0;
    int HoverRow = 0;
    bool HoverShown = false; // a highlight frame is on the window
};
