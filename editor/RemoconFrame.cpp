/*
 * Runs a row's buttons and holds its code text and memo. Learning and test sending each take an
 * ExchangeScope on the list and give up when it is not held. They then call OptionMdl, and
 * afterwards check guarded pointers before touching the row or the list. Deletion goes through the
 * list, which owns the order of the rows.
 */
#include "RemoconFrame.h"

#include "Cp932.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "RemoconBaseFrame.h"
#include "UiFont.h"
#include "ui_RemoconFrame.h"

#include <QPointer>

namespace {

const QColor RowColour(214, 252, 249);

} // namespace

TRemoconFr::TRemoconFr(TRemoconBaseFr* list, QWidget* parent)
    : QFrame(parent), List(list), ui(std::make_unique<Ui::TRemoconFr>()) {
    ui->setupUi(this);
    QPalette rowPalette = palette();
    rowPalette.setColor(QPalette::Window, RowColour);
    setPalette(rowPalette);
    ui->Label2->setFont(kiki::uiFont(12));
    ui->Command->setFont(kiki::uiFont(7, true));
    QPalette red = ui->Command->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui->Command->setPalette(red);
    QPalette line = ui->Shape1->palette();
    line.setColor(QPalette::Window, Qt::black);
    ui->Shape1->setPalette(line);

    connect(ui->Gakusyuu, &QPushButton::clicked, this, &TRemoconFr::GakusyuuClick);
    connect(ui->TestButton, &QPushButton::clicked, this, &TRemoconFr::TestButtonClick);
    connect(ui->DelButton, &QPushButton::clicked, this, &TRemoconFr::DelButtonClick);
}

TRemoconFr::~TRemoconFr() = default;

void TRemoconFr::SetCodeText(const std::string& codeText) {
    // The label gets a decoded copy; the test send and CodeText() use these bytes, whatever the
    // decoding made of them.
    codeText_ = codeText;
    ui->Command->setText(kiki::cp932::toUnicode(codeText));
}

QString TRemoconFr::MemoText() const {
    return ui->MemoEdit->text();
}

void TRemoconFr::LoadMemo(const std::string& cp932) {
    // The edit must show exactly what load() returns, or an unedited memo would be taken as newly
    // typed.
    ui->MemoEdit->setText(memo_.load(cp932));
}

// Learning again keeps the memo and the place; a failed or stopped learn changes nothing.
void TRemoconFr::GakusyuuClick() {
    const ExchangeScope exchange(List);
    if (!exchange.held()) {
        return;
    }
    // The scope is tied to the list, so it can end the exchange even when this row is gone. self
    // is null then, and the learned code is dropped.
    const QPointer<TRemoconFr> self(this);
    const std::string learned = OptionMdl->LearnRemocon(this);
    if (self && !learned.empty()) {
        SetCodeText(learned);
    }
}

void TRemoconFr::TestButtonClick() {
    const ExchangeScope exchange(List);
    if (!exchange.held()) {
        return;
    }
    // The send handles window messages while it waits: this row may be deleted meanwhile,
    // so nothing of it is used once the send has begun.
    const std::string codeText = codeText_;
    // Both pointers are taken before the send, because List is a member of this row and cannot be
    // read once the row is destroyed. Each turns null if its widget goes.
    const QPointer<QWidget> window(List->window());
    const QPointer<TRemoconBaseFr> list(List);
    const QString error = OptionMdl->SendRemocon(codeText, OptionMdl->CurrentSendPort);
    if (!error.isEmpty()) {
        kiki::MessageBox::warning(window, error, QStringLiteral(u"警告"));
    } else if (list) {
        // The scope is still held here, so a directly connected handler sees ExchangeRunning()
        // true.
        emit list->CodeSent();
    }
}

void TRemoconFr::DelButtonClick() {
    if (kiki::MessageBox::question(this, QStringLiteral(u"このデータを削除しても良いですか？"),
                                   QStringLiteral(u"注意"))) {
        List->DeleteRow(this);
    }
}
