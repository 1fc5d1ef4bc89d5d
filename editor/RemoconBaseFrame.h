#pragma once
// The learned-code list: a scrolling column of rows (TRemoconFr), one per learned code, in
// sending order. It knows nothing of cells or files; the command editor fills it and
// reads it back.
#include "CButtonInfo.h"

#include <QPointer>
#include <QScrollArea>
#include <string>
#include <vector>

class TRemoconFr;

class TRemoconBaseFr : public QScrollArea {
    Q_OBJECT
public:
    // As many codes as a cell holds: a row more could only be refused at 登録.
    static constexpr int MaxRows = kiki::panel::MaxCodes;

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

    // True while a device exchange of the window that holds the list runs (a test send, a
    // learn, a relay test). Its waits handle window messages, so clicks still arrive.
    bool ExchangeRunning() const { return exchangeRunning_; }

signals:
    // The rows changed: the owner's option check boxes follow their number.
    void RowsChanged();
    // The last exchange has ended: a way out asked for meanwhile can be taken now.
    void ExchangeEnded();
    // A row's テスト has sent its code (the unit took it).
    void CodeSent();

private:
    friend class ExchangeScope;
    // Rows placed one under the other; the scrolled content as high as they are.
    void place();
    void discard(TRemoconFr* row);

    QWidget* content_;
    std::vector<TRemoconFr*> RemoconRows;
    bool exchangeRunning_ = false;
};

// One device exchange of the window that holds the list. The window's exchanges share one
// port and one wait: a test or learn click while another runs would run inside that wait
// (the port busy, a second box over the first), so only the first scope is held() and
// the click that made a second one is ignored. Rows may be deleted while their own
// exchange waits; the scope keeps no pointer to a row.
class ExchangeScope {
public:
    explicit ExchangeScope(TRemoconBaseFr* list);
    ~ExchangeScope();
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

    bool held() const { return held_; }

private:
    QPointer<TRemoconBaseFr> list_;
    bool held_ = false;
};
