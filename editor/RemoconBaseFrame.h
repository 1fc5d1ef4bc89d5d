#pragma once
// The learned-code list: a scrolling column of rows (TRemoconFr), one per learned code, in
// sending order. It knows nothing of cells or files; the command editor fills it and
// reads it back.
#include <QScrollArea>
#include <string>
#include <vector>

class TRemoconFr;

class TRemoconBaseFr : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int MaxRows = 10;

    explicit TRemoconBaseFr(QWidget* parent = nullptr);
    ~TRemoconBaseFr() override;

    // Appends a row with this code text and an empty memo; none when the list is full.
    TRemoconFr* AddRow(const std::string& codeText);
    // Takes the row out of the list at once; it is destroyed once control is back in the
    // event loop, so a row may delete itself from its own button's click.
    void DeleteRowAt(int index);
    // The same for a row of the list; a row that is not in it changes nothing.
    void DeleteRow(TRemoconFr* row);
    // Takes every row out. Emits nothing: the owner updates itself after clearing.
    void ClearRows();
    // Stacks the rows from the top without gaps, then emits RowsChanged.
    void Relayout();

    int RowCount() const { return static_cast<int>(RemoconRows.size()); }
    TRemoconFr* RowAt(int index) const { return RemoconRows.at(static_cast<size_t>(index)); }

signals:
    // The rows changed: the owner's option check boxes follow their number.
    void RowsChanged();

private:
    void discard(TRemoconFr* row);

    QWidget* content_;
    std::vector<TRemoconFr*> RemoconRows;
};
