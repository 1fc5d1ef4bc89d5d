/*
 * Keeps a vector of row widgets in step with the scrolled content widget that parents them. Adding
 * or deleting a row changes the vector first, then Relayout stacks what is left and announces it.
 * ClearRows stacks without announcing. An ExchangeScope raises a flag on the list for its
 * lifetime, so a scope made meanwhile finds the flag up and is not held.
 */
#include "RemoconBaseFrame.h"

#include "RemoconFrame.h"

#include <algorithm>

TRemoconBaseFr::TRemoconBaseFr(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(silver);
    setBackgroundRole(QPalette::Window);
    // The scroll area must leave the content's size alone, since place() sets it from the rows.
    setWidgetResizable(false);
    setWidget(content_);
    Relayout();
}

TRemoconBaseFr::~TRemoconBaseFr() = default;

TRemoconFr* TRemoconBaseFr::AddRow(const std::string& codeText) {
    if (RowCount() >= MaxRows) {
        return nullptr;
    }
    auto* row = new TRemoconFr(this, content_);
    row->SetCodeText(codeText);
    row->LoadMemo({});
    RemoconRows.push_back(row);
    // A child added to a parent already on screen stays hidden until it is shown.
    row->show();
    Relayout();
    return row;
}

void TRemoconBaseFr::DeleteRowAt(int index) {
    if (index < 0 || index >= RowCount()) {
        return;
    }
    TRemoconFr* row = RowAt(index);
    // The row leaves the vector before Relayout, so neither place() nor a RowsChanged handler
    // meets a row awaiting destruction.
    RemoconRows.erase(RemoconRows.begin() + index);
    discard(row);
    Relayout();
}

void TRemoconBaseFr::DeleteRow(TRemoconFr* row) {
    const auto it = std::find(RemoconRows.begin(), RemoconRows.end(), row);
    if (it != RemoconRows.end()) {
        DeleteRowAt(static_cast<int>(it - RemoconRows.begin()));
    }
}

void TRemoconBaseFr::ClearRows() {
    for (TRemoconFr* row : RemoconRows) {
        discard(row);
    }
    RemoconRows.clear();
    // The content shrinks with the rows, so no scroll bar is left over an empty list.
    place();
}

void TRemoconBaseFr::Relayout() {
    place();
    emit RowsChanged();
}

void TRemoconBaseFr::place() {
    int width = 0;
    int y = 0;
    for (TRemoconFr* row : RemoconRows) {
        row->move(0, y);
        y += row->height();
        width = std::max(width, row->width());
    }
    // y ends as the sum of the heights: three rows of 40 sit at 0, 40 and 80, and the content is
    // 120 high.
    content_->resize(width, y);
}

void TRemoconBaseFr::discard(TRemoconFr* row) {
    // Out of sight and out of the tab order now; destroyed once the event loop has it back.
    row->hide();
    row->setEnabled(false);
    row->deleteLater();
}

ExchangeScope::ExchangeScope(TRemoconBaseFr* list) : list_(list) {
    if (list_ != nullptr && !list_->exchangeRunning_) {
        list_->exchangeRunning_ = true;
        held_ = true;
    }
}

ExchangeScope::~ExchangeScope() {
    // An ignored scope must not end the outer exchange, so the one that set the flag clears it.
    // The flag falls before the signal, so handlers already see ExchangeRunning() false.
    if (held_ && list_ != nullptr) {
        list_->exchangeRunning_ = false;
        emit list_->ExchangeEnded();
    }
}
