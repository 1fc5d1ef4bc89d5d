#pragma once
// The panel editor's picture: the panel bitmap with the highlighted cell framed in red. A
// widget of its own, so that it takes the keyboard focus and sits in a scroll area when the
// panel does not fit on the screen. The window owns the image and the cells' commands; this
// widget shows the image and tells which cell the pointer is over.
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
    // What a cell's tooltip says, by cell index.
    void SetSummary(std::function<QString(int)> summary) { Summary = std::move(summary); }

    int HoverColumn() const { return Column; }
    int HoverRow() const { return Row; }
    bool InGrid(int column, int row) const;
    QRect CellRect(int column, int row) const;

    QSize sizeHint() const override;

signals:
    // A mouse button went down over the picture; the cell acted on is the highlighted one.
    void pressed(Qt::MouseButton button);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FormMouseMove(const QPointF& pos);

    const QImage* Image = nullptr;
    std::function<QString(int)> Summary;
    int CellWidth = 1;
    int CellHeight = 1;
    int Columns = 0;
    int Rows = 0;
    int Column = 0;
    int Row = 0;
    bool HoverShown = false; // a highlight frame is on the screen
};
