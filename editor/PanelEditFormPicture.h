#pragma once
// The panel editor's picture: the panel bitmap with the highlighted cell framed in red. A
// widget of its own, so that it takes the keyboard focus and sits in a scroll area when the
// panel does not fit on the screen. The window owns the image and the cells' commands; this
// widget shows the image and tells which cell is highlighted. The pointer and the keys move
// one highlight; Enter and Space act as a left click on it, Shift+F10 and the Menu key as a
// right click.
#include <QImage>
#include <QWidget>
#include <functional>

class TPanelPicture : public QWidget {
    Q_OBJECT
public:
    explicit TPanelPicture(QWidget* parent = nullptr);

    // Shows image (owned by the caller, alive as long as this widget) cut into columns x rows
    // cells of cellWidth x cellHeight pixels.
    void SetPicture(const QImage* image, int cellWidth, int cellHeight, int columns, int rows);
    // What a cell's tooltip and its accessible description say, by cell index.
    void SetSummary(std::function<QString(int)> summary) {
        Summary = std::move(summary);
        Announced = CellDescription();
    }
    // Paints over the picture on the screen only (the view of every cell's command): called
    // with each cell in the repainted region, by index, after the picture and before the
    // highlight. An empty function paints nothing.
    using CellPainter = std::function<void(QPainter&, int index, const QRect& cell)>;
    void SetOverlay(CellPainter painter);
    bool OverlayShown() const { return static_cast<bool>(Overlay); }

    int HoverColumn() const { return Column; }
    int HoverRow() const { return Row; }
    bool InGrid(int column, int row) const;
    QRect CellRect(int column, int row) const;
    int Columns() const { return ColumnCount; }
    int Rows() const { return RowCount; }
    // The highlighted cell's index, -1 when the pointer last moved outside the grid.
    int HighlightIndex() const;
    // What the accessible name and description say for the highlighted cell.
    QString CellName() const;
    QString CellDescription() const;
    // A cell's command changed (a paste, a cleared cell, an undo or redo): a screen reader
    // hears the highlighted cell's new description once, when it says something else now.
    void CommandsChanged();

    QSize sizeHint() const override;

signals:
    // A mouse button went down over the picture, or a key acting as one was pressed; the cell
    // acted on is the highlighted one.
    void pressed(Qt::MouseButton button);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void FormMouseMove(const QPointF& pos);
    void MoveHighlight(int column, int row);
    bool MoveByKey(const QKeyEvent& event);
    int RowsPerPage() const;
    void ScrollIntoView();

    const QImage* Image = nullptr;
    std::function<QString(int)> Summary;
    CellPainter Overlay;
    int CellWidth = 1;
    int CellHeight = 1;
    int ColumnCount = 0;
    int RowCount = 0;
    int Column = 0;
    int Row = 0;
    // The pointer or a key has moved the highlight: the tooltip speaks for the highlighted
    // cell from then on, not for the one under the pointer.
    bool Moved = false;
    // The description a screen reader was last told of.
    QString Announced;
};
