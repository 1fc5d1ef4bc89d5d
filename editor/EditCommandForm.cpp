/*
 * Runs the dialog that edits one cell's command and tries it out on the device. LoadCell fills the
 * fields from the cell, the user's choice of a kind shows the matching group, and 登録 collects the
 * fields into a CellCommand that storeCommand checks and writes. Learning and testing each hold an
 * ExchangeScope on the row list; while an exchange runs, a way out is parked in pending_ and
 * carried out by ExchangeEnded. The test sends share the option module's CurrentSendPort, which
 * has to follow the port box. A snapshot of the fields, opened_, decides whether leaving needs a
 * question.
 */
#include "EditCommandForm.h"

#include "CButtonInfo.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "MessageBox.h"
#include "NumberText.h"
#include "OptionModule.h"
#include "RegisterRules.h"
#include "RelayPort.h"
#include "RemoconBaseFrame.h"
#include "RemoconFrame.h"
#include "RemoconProtocol.h"
#include "RenzokuThread.h"
#include "UiFont.h"
#include "ui_EditCommandForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using kiki::editor::MaxCellMemoBytes;
using kiki::editor::MaxCommandLineBytes;
using kiki::editor::MaxLearnedTextBytes;
using kiki::editor::MinCodeTextBytes;
using kiki::editor::relayNumberText;
using kiki::editor::splitLearnedText;
using kiki::panel::CellCode;
using kiki::panel::CommandTable;

// The command list holds at most this many kinds.
constexpr size_t MaxCommandEntries = 99;
// Between the codes of a sequence, unless the user is asked.
constexpr int SequencePauseMs = 50;

// The kind of the entry at index, or 0 when there is none.
char kindAt(int index) {
    // The sign is tested before the cast, since -1 (nothing selected) would become a huge size_t.
    // The 0 returned outside the table is also what Kind holds before any command is chosen.
    return index >= 0 && static_cast<size_t>(index) < CommandTable.size() &&
                   static_cast<size_t>(index) < MaxCommandEntries
               ? CommandTable[static_cast<size_t>(index)].kind
               : 0;
}

// The output port of the test sends. The option module lives for the whole run; a window
// made without one (a test of another window) still opens.
void setCurrentSendPort(int port) {
    if (OptionMdl != nullptr) {
        OptionMdl->CurrentSendPort = port;
    }
}

} // namespace

TEditCommandFm::TEditCommandFm(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TEditCommandFm>()) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    move(0, 0);
    for (QLineEdit* oneKey : {ui->PanelName, ui->RelayNumber}) {
        oneKey->setAttribute(Qt::WA_InputMethodEnabled, false);
    }

    // activated comes only from the user's own choice, not from setCurrentIndex. LoadCell relies
    // on this: selecting the cell's kind there must not run CommandChange, which clears fields.
    connect(ui->Command, &QComboBox::activated, this, &TEditCommandFm::CommandChange);
    connect(ui->PanelName, &QLineEdit::textChanged, this, &TEditCommandFm::UpdatePanelFileName);
    connect(ui->SendPortCB, &QComboBox::currentIndexChanged, this,
            &TEditCommandFm::SendPortCBChange);
    // clicked is not sent for setChecked either, so code that ticks a box itself has to call
    // UpdateOptionChecks afterwards.
    connect(ui->Repeat, &QCheckBox::clicked, this, &TEditCommandFm::UpdateOptionChecks);
    connect(ui->StillStop, &QCheckBox::clicked, this, &TEditCommandFm::UpdateOptionChecks);
    connect(ui->RemoconBaseFrame, &TRemoconBaseFr::RowsChanged, this,
            &TEditCommandFm::UpdateOptionChecks);
    connect(ui->AddRemokon, &QPushButton::clicked, this, &TEditCommandFm::AddRemokonClick);
    connect(ui->AllDelete, &QPushButton::clicked, this, &TEditCommandFm::AllDeleteClick);
    connect(ui->TestRemocon, &QPushButton::clicked, this, &TEditCommandFm::TestRemoconClick);
    connect(ui->RelayTestButton, &QPushButton::clicked, this,
            &TEditCommandFm::RelayTestButtonClick);
    // Both buttons go through whenIdle, so neither their questions nor the closing can come in the
    // middle of a device exchange.
    connect(ui->TourokuButton, &QPushButton::clicked, this,
            [this] { whenIdle([this] { TourokuButtonClick(); }); });
    connect(ui->TyuusiButton, &QPushButton::clicked, this,
            [this] { whenIdle([this] { TyuusiButtonClick(); }); });
    connect(ui->RemoconBaseFrame, &TRemoconBaseFr::ExchangeEnded, this,
            &TEditCommandFm::ExchangeEnded);
    connect(ui->RemoconBaseFrame, &TRemoconBaseFr::CodeSent, this,
            [this] { tested(QStringLiteral(u"送信しました")); });

    FormCreate();
    // Also taken here, so that a window closed without LoadCell compares against its empty state.
    opened_ = stateText();
}

TEditCommandFm::~TEditCommandFm() = default;

void TEditCommandFm::FormCreate() {
    for (size_t i = 0; i < CommandTable.size() && i < MaxCommandEntries; ++i) {
        // A kind of 0 ends the table early. Entries are added without gaps, so an index in the
        // list is also the index in CommandTable, which kindAt depends on.
        if (CommandTable[i].kind == 0) {
            break;
        }
        ui->Command->addItem(QString::fromUtf8(CommandTable[i].nameUtf8));
    }
    // A combo box selects its first item by itself when filled; -1 leaves it showing no command.
    ui->Command->setCurrentIndex(-1);
    for (QWidget* group : {ui->GroupRelay, ui->GroupBuffalo, ui->GroupPanel, ui->GroupGaibu}) {
        group->hide();
    }
    UpdateOptionChecks();
}

// Keeps the addresses of cell and table, not copies, so both must stay valid until the dialog has
// finished. The cell is only read here.
void TEditCommandFm::LoadCell(kiki::panel::CButtonInfo& cell,
                              const kiki::panel::CPanelTable* table) {
    Cell = &cell;
    Table = table;
    const CellCode code = cell.GetCode();
    // A learned remote has a digit as its first code byte, and all ten digits share the one list
    // entry '#'. A code starting with '3' therefore gives Kind '#'; other kinds are their own
    // first byte.
    Kind = code[0] >= '0' && code[0] <= '9' ? '#' : code[0];

    // Stays -1 when no entry has this kind, and the list then shows nothing selected.
    int selected = -1;
    for (int i = 0; i < ui->Command->count(); ++i) {
        if (kindAt(i) == Kind) {
            selected = i;
            break;
        }
    }
    ui->Command->setCurrentIndex(selected);
    ShowGroup();

    switch (Kind) {
    case '#': {
        ui->MemoEdit->setText(memo_.load(cell.GetMemo()));
        // A port the box does not offer falls back to 0, so that the box never ends up without a
        // selection.
        const int port = cell.GetSendPort() >= 0 && cell.GetSendPort() < ui->SendPortCB->count()
                             ? cell.GetSendPort()
                             : 0;
        ui->SendPortCB->setCurrentIndex(port);
        // Set directly as well, because currentIndexChanged is not sent when the box already stood
        // at this port, and CurrentSendPort could still hold another window's choice.
        setCurrentSendPort(port);
        for (int i = 0; i < cell.GetCodeCount() && i < kiki::panel::TextSlots; ++i) {
            // The row is added empty and then filled, because the memo and the code have to be
            // split from the stored text first. A null row means that no more can be added, and
            // the remaining texts are left out.
            TRemoconFr* row = ui->RemoconBaseFrame->AddRow({});
            if (row == nullptr) {
                break;
            }
            auto [memo, codeText] = splitLearnedText(cell.GetText(i));
            row->LoadMemo(memo);
            row->SetCodeText(codeText);
        }
        // The fourth code byte carries the sending option: '+', '-' or 'N' ticks its box, and
        // anything else leaves all three alone. TourokuButtonClick writes the same characters
        // back.
        QCheckBox* box = code[3] == '+'   ? ui->Repeat
                         : code[3] == '-' ? ui->StillStop
                         : code[3] == 'N' ? ui->NextButton
                                          : nullptr;
        if (box != nullptr) {
            box->setChecked(true);
        }
        UpdateOptionChecks();
        break;
    }
    case 'G':
        ui->PanelName->setText(kiki::cp932::toUnicode(std::string(1, code[1])));
        // Needed besides the textChanged signal, which is not sent if the field already held this
        // text.
        UpdatePanelFileName();
        break;
    case 'R':
        ui->GaibuCommand->setText(gaibuCommand_.load(cell.GetGaibuCommand()));
        break;
    case 'X': {
        ui->RelayNumber->setText(relayNumberText(code[1]));
        // The same byte for a relay holds the action: blank is the second button, '-' the third,
        // and everything else, '&' included, the first.
        QRadioButton* item = code[3] == ' '   ? ui->RelayAction1
                             : code[3] == '-' ? ui->RelayAction2
                                              : ui->RelayAction0;
        item->setChecked(true);
        break;
    }
    default:
        break;
    }
    // Taken again after filling, so that the loaded values do not count as the user's changes.
    opened_ = stateText();
}

void TEditCommandFm::ShowGroup() {
    for (QWidget* group : {ui->GroupRelay, ui->GroupBuffalo, ui->GroupPanel, ui->GroupGaibu}) {
        group->hide();
    }
    QWidget* picked = nullptr;
    switch (Kind) {
    case 'X':
        picked = ui->GroupRelay;
        break;
    case '#':
        UpdateOptionChecks();
        picked = ui->GroupBuffalo;
        break;
    case 'G':
        picked = ui->GroupPanel;
        break;
    case 'R':
        picked = ui->GroupGaibu;
        break;
    default:
        break;
    }
    if (picked != nullptr) {
        // The groups take turns in one place: the shown one is moved level with the command list
        // and keeps its own x.
        picked->move(picked->x(), ui->Command->y());
        picked->show();
    }
}

void TEditCommandFm::CommandChange(int index) {
    const char kind = kindAt(index);
    // Choosing the same kind again keeps what was typed. Choosing another one starts its fields
    // afresh, so going away and back loses the text; the learned rows are not touched here.
    if (kind == Kind) {
        return;
    }
    Kind = kind;
    switch (Kind) {
    case '#':
        ui->MemoEdit->clear();
        // memo_ and gaibuCommand_ are cleared together with their fields, since 登録 passes each of
        // them on beside the field's text and a remainder from the loaded cell must not go with a
        // new command.
        memo_.clear();
        // A test sends on the port the user sees.
        setCurrentSendPort(ui->SendPortCB->currentIndex());
        break;
    case 'G':
        ui->PanelName->clear();
        UpdatePanelFileName();
        break;
    case 'R':
        ui->GaibuCommand->clear();
        gaibuCommand_.clear();
        break;
    case 'X':
        ui->RelayAction0->setChecked(true);
        ui->RelayNumber->setText(QStringLiteral("0"));
        break;
    default:
        break;
    }
    ShowGroup();
}

// The panel code as it counts: "Ｂ" typed with Japanese input on is B.
QString TEditCommandFm::panelCode() const {
    return kiki::foldedWidth(ui->PanelName->text());
}

void TEditCommandFm::UpdatePanelFileName() {
    // Works on a copy of the label's palette, which takes effect only when it is set again at the
    // end.
    QPalette colour = ui->PanelFileName->palette();
    const QString code = panelCode();
    if (code.isEmpty()) {
        ui->PanelFileName->setText(QStringLiteral(u"パネル名の最後の１文字を入れてください"));
        colour.setColor(QPalette::WindowText, Qt::red);
    } else {
        // A switch to a panel not made yet is allowed (panels are made in any order), but
        // the user is told.
        QString text = QStringLiteral(u"機器操作%1.tbl　に切り替える").arg(code);
        if (!kiki::editor::panelExists(code)) {
            text += kiki::editor::notYetText();
        }
        ui->PanelFileName->setText(text);
        colour.setColor(QPalette::WindowText, Qt::black);
    }
    ui->PanelFileName->setPalette(colour);
}

void TEditCommandFm::UpdateOptionChecks() {
    const int n = ui->RemoconBaseFrame->RowCount();
    const bool repeat = ui->Repeat->isChecked();
    const bool stillStop = ui->StillStop->isChecked();
    // Repeat and StillStop shut each other out, and both need exactly one code. With Repeat alone
    // ticked, StillStop is grey; if both are ticked, only Repeat is grey, so the user can still
    // clear StillStop. Disabling does not untick a box, so whoever reads the boxes must look at
    // the row count too.
    ui->Repeat->setEnabled(n == 1 && !stillStop);
    ui->StillStop->setEnabled(n == 1 && !(repeat && !stillStop));
    ui->NextButton->setEnabled(n >= 2);
    // A full list learns no more: what the unit learned could not be kept.
    const bool full = n >= TRemoconBaseFr::MaxRows;
    ui->AddRemokon->setEnabled(!full);
    ui->AddRemokon->setToolTip(
        full ? QStringLiteral(
                   u"学習コードは１つのセルに%1個までです。追加するには、どれかを削除してください")
                   .arg(TRemoconBaseFr::MaxRows)
             : QString());
}

void TEditCommandFm::AddRemokonClick() {
    if (ui->RemoconBaseFrame->RowCount() >= TRemoconBaseFr::MaxRows) {
        return;
    }
    const ExchangeScope exchange(ui->RemoconBaseFrame);
    // Not held means the exchange could not be started, and the device is then left alone.
    if (!exchange.held()) {
        return;
    }
    const std::string learned = OptionMdl->LearnRemocon(this);
    // An empty result means nothing was learned, and no row is added.
    if (!learned.empty()) {
        ui->RemoconBaseFrame->AddRow(learned);
        UpdateOptionChecks();
    }
}

void TEditCommandFm::AllDeleteClick() {
    const int n = ui->RemoconBaseFrame->RowCount();
    if (n == 0) {
        return;
    }
    const QString question = n == 1 ? QStringLiteral(u"このデータを削除しても良いですか？")
                                    : QStringLiteral(u"これら全てのデータを削除しても良いですか？");
    if (kiki::MessageBox::question(this, question, QStringLiteral(u"注意"))) {
        ui->RemoconBaseFrame->ClearRows();
        UpdateOptionChecks();
    }
}

void TEditCommandFm::SendPortCBChange(int index) {
    setCurrentSendPort(index);
}

// 中止 and the close box ask only when there is something to lose.
void TEditCommandFm::TyuusiButtonClick() {
    CloseBoxClick();
}

void TEditCommandFm::CloseBoxClick() {
    // The question appears only if the snapshot differs; with nothing changed the window closes at
    // once.
    if (stateText() == opened_ ||
        kiki::MessageBox::question(this, QStringLiteral(u"キャンセルしても良いですか？"),
                                   QStringLiteral(u"注意"))) {
        reject();
    }
}

void TEditCommandFm::closeEvent(QCloseEvent* event) {
    // Closed (hidden) by reject() if at all; the event itself never closes the window.
    event->ignore();
    whenIdle([this] { CloseBoxClick(); });
}

void TEditCommandFm::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        // Accepting the key without passing it on keeps QDialog from treating it as a reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// accept() and reject() both end here, so a close is held back during an exchange whichever way it
// was asked for. The result is kept with it, so a postponed close still ends with the same result.
void TEditCommandFm::done(int result) {
    if (ui->RemoconBaseFrame->ExchangeRunning()) {
        whenIdle([this, result] { QDialog::done(result); });
        return;
    }
    QDialog::done(result);
}

void TEditCommandFm::whenIdle(std::function<void()> action) {
    if (!ui->RemoconBaseFrame->ExchangeRunning()) {
        action();
    } else if (!pending_) {
        pending_ = std::move(action);
    }
}

void TEditCommandFm::ExchangeEnded() {
    if (pending_) {
        // Moved out and cleared before it runs: the action may open a box or close the window, and
        // a new request made meanwhile must find pending_ free.
        const std::function<void()> action = std::move(pending_);
        pending_ = nullptr;
        action();
    }
}

QString TEditCommandFm::stateText() const {
    // Fields of the hidden groups are included too, so a change counts even if its group is no
    // longer shown. Kind goes in as a number, 'X' as 88 for example.
    QStringList state = {QString::number(Kind),
                         ui->RelayNumber->text(),
                         QString::number(ui->RelayAction0->isChecked()),
                         QString::number(ui->RelayAction1->isChecked()),
                         QString::number(ui->RelayAction2->isChecked()),
                         ui->PanelName->text(),
                         ui->GaibuCommand->text(),
                         ui->MemoEdit->text(),
                         QString::number(ui->SendPortCB->currentIndex()),
                         QString::number(ui->Repeat->isChecked()),
                         QString::number(ui->StillStop->isChecked()),
                         QString::number(ui->NextButton->isChecked())};
    const TRemoconBaseFr* list = ui->RemoconBaseFrame;
    for (int i = 0; i < list->RowCount(); ++i) {
        // Memo and code of each row in list order, so adding, deleting or reordering rows also
        // counts as a change.
        state << list->RowAt(i)->MemoText() << QString::fromStdString(list->RowAt(i)->CodeText());
    }
    return state.join(QChar(u'\n'));
}

// A test that worked says so under the ways out, with the time (the same test twice
// shows a new line); a failure has said so in its box.
void TEditCommandFm::tested(const QString& what) {
    ui->TestStatus->setText(QStringLiteral("%1 %2").arg(
        what, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

void TEditCommandFm::RelayTestButtonClick() {
    const ExchangeScope exchange(ui->RemoconBaseFrame);
    if (!exchange.held()) {
        return;
    }
    ui->TestStatus->clear();
    const std::optional<int> number = relayNumber();
    if (!number) {
        return;
    }
    // Stays -1 if no action is chosen. Otherwise it is the button's place in items, and the texts
    // in done below must keep the same order.
    int action = -1;
    const QRadioButton* items[] = {ui->RelayAction0, ui->RelayAction1, ui->RelayAction2};
    for (int i = 0; i < 3; ++i) {
        if (items[i]->isChecked()) {
            action = i;
        }
    }
    // The test for action comes last but is still needed: without it, done would be indexed with
    // -1.
    if (kiki::device::RelayTest(QString::number(*number), action, OptionMdl->RelayPort, this) &&
        action >= 0) {
        const QString done[] = {QStringLiteral(u"リレー%1を１秒間ONにしました"),
                                QStringLiteral(u"リレー%1を切り替えました"),
                                QStringLiteral(u"リレー%1を切り替えて、元に戻しました")};
        tested(done[action].arg(*number));
    }
}

std::optional<int> TEditCommandFm::relayNumber() {
    // An empty result tells the caller to stop; the user has already seen why and has the focus in
    // the field.
    const std::optional<int> number = kiki::device::relayNumberInField(ui->RelayNumber->text());
    if (!number) {
        refuse(kiki::device::relayNumberRefusedText(), ui->RelayNumber);
    }
    return number;
}

void TEditCommandFm::refuse(const QString& text, QWidget* field) {
    kiki::MessageBox::warning(this, text, QStringLiteral(u"警告"));
    if (field != nullptr) {
        field->setFocus();
    }
}

void TEditCommandFm::TourokuButtonClick() {
    // Without LoadCell there is no cell to write to, and 登録 does nothing.
    if (Cell == nullptr) {
        return;
    }
    using kiki::editor::CellText;
    kiki::editor::CellCommand command;
    command.kind = Kind;
    TRemoconBaseFr* list = ui->RemoconBaseFrame;
    switch (Kind) {
    case '#': {
        // The typed text is passed together with memo_, which was given the cell's stored memo
        // when it was loaded.
        command.memo = CellText::typed(memo_, ui->MemoEdit->text());
        command.port = ui->SendPortCB->currentIndex();
        for (int i = 0; i < list->RowCount(); ++i) {
            TRemoconFr* row = list->RowAt(i);
            command.rows.push_back(
                {CellText::typed(row->Memo(), row->MemoText()), row->CodeText()});
        }
        // The later tests override the earlier ones: with both boxes ticked on one code the option
        // is '+'. With two or more codes both are ignored, even if still ticked from before, and
        // only NextButton decides between 'N' and blank.
        if (ui->StillStop->isChecked()) {
            command.option = '-';
        }
        if (ui->Repeat->isChecked()) {
            command.option = '+';
        }
        if (list->RowCount() >= 2) {
            command.option = ui->NextButton->isChecked() ? 'N' : ' ';
        }
        break;
    }
    case 'G':
        command.panelName = panelCode();
        break;
    case 'R':
        command.command = CellText::typed(gaibuCommand_, ui->GaibuCommand->text());
        break;
    case 'X':
        command.relayNumber = ui->RelayNumber->text();
        // The reverse of the mapping in LoadCell: first button '&', third '-', and blank for the
        // second or for none.
        command.relayAction = ui->RelayAction0->isChecked()   ? '&'
                              : ui->RelayAction2->isChecked() ? '-'
                                                              : ' ';
        break;
    default:
        break;
    }
    // The fields are checked in storeCommand rather than here. Only an empty refusal closes the
    // window; otherwise it stays open with everything the user typed.
    const kiki::editor::StoreRefusal refusal = kiki::editor::storeCommand(command, Table, *Cell);
    if (!refusal) {
        accept();
        return;
    }
    using Field = kiki::editor::StoreRefusal::Field;
    QWidget* field = nullptr;
    switch (refusal.field) {
    case Field::Memo:
        field = ui->MemoEdit;
        break;
    case Field::RowMemo:
        // The row index is checked before use; outside the list no field is focused and the
        // refusal is shown alone.
        if (refusal.row >= 0 && refusal.row < list->RowCount()) {
            TRemoconFr* row = list->RowAt(refusal.row);
            // Scrolls the row into view first, since the focus would be of little use on a row
            // outside the visible part.
            list->ensureWidgetVisible(row);
            field = row->findChild<QWidget*>(QStringLiteral("MemoEdit"));
        }
        break;
    case Field::RowCode:
    case Field::PanelName:
        field = ui->PanelName;
        break;
    case Field::Command:
        field = ui->GaibuCommand;
        break;
    case Field::RelayNumber:
        field = ui->RelayNumber;
        break;
    case Field::None:
        break;
    }
    refuse(refusal.text, field);
}

// The whole command as the options say: one code once, one code held down, or several
// codes in order with a pause or a question between them. A failed send is shown as a
// row's テスト shows it, and ends the test; a test whose every code went says so in the
// status line.
void TEditCommandFm::TestRemoconClick() {
    TRemoconBaseFr* list = ui->RemoconBaseFrame;
    const ExchangeScope exchange(list);
    if (!exchange.held()) {
        return;
    }
    const int n = list->RowCount();
    if (n == 0) {
        return;
    }
    ui->TestStatus->clear();
    // The sends process window messages: the rows may change meanwhile.
    std::vector<std::string> codes;
    for (int i = 0; i < n; ++i) {
        codes.push_back(list->RowAt(i)->CodeText());
    }
    // Becomes null if the window is destroyed while a send handles messages; it is checked before
    // the status line is written.
    const QPointer<TEditCommandFm> self(this);
    if (n == 1) {
        // One code is either held down until the user stops it or sent a single time; Repeat makes
        // no difference to the test.
        if (ui->StillStop->isChecked()) {
            // The sender does not tell whether the unit took the codes: no status.
            holdDown(codes.front());
        } else if (sendTested(codes.front()) && self) {
            tested(QStringLiteral(u"送信しました"));
        }
        return;
    }
    for (size_t i = 0; i < codes.size(); ++i) {
        if (!sendTested(codes[i])) {
            break;
        }
        // After the last code there is neither a pause nor a question. With three codes the loop
        // therefore waits twice.
        if (i + 1 == codes.size()) {
            if (self) {
                tested(QStringLiteral(u"送信しました"));
            }
            break;
        }
        // Read after each code: the user may change it while a code is sent.
        if (ui->NextButton->isChecked()) {
            kiki::MessageBox::info(this, QStringLiteral(u"次の送信"));
        } else {
            // A local event loop, not a sleep, so the window goes on painting and reacting during
            // the 50 ms.
            QEventLoop pause;
            QTimer::singleShot(SequencePauseMs, &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
}

// The worker thread repeats the code while this method sits in the "止める" box. Code and port are
// set before Start, so the thread has them from its beginning.
void TEditCommandFm::holdDown(const std::string& codeText) {
    TRenzokuSendThread worker(OptionMdl->RemoconPort);
    worker.CodeText = codeText;
    worker.PortIndex = OptionMdl->CurrentSendPort;
    if (!worker.Start()) {
        kiki::MessageBox::warning(this, kiki::device::commErrorText(), QStringLiteral(u"警告"));
        return;
    }
    // Returns when the user presses the button, and only then is the worker asked to stop.
    kiki::MessageBox::button(this, QStringLiteral(u"止める"));
    // The send under way finishes; no window message is handled meanwhile.
    worker.requestInterruption();
    while (worker.Running.load()) {
        QThread::msleep(1);
    }
    // Read only after Running has gone false, when the worker no longer sends and its error text
    // is settled.
    if (!worker.LastError.isEmpty()) {
        kiki::MessageBox::warning(this, worker.LastError, QStringLiteral(u"警告"));
    }
}

bool TEditCommandFm::sendTested(const std::string& codeText) {
    // An empty text from SendRemocon means success. The port is read at each send, so a change in
    // the port box during a sequence applies from the next code on.
    const QString error = OptionMdl->SendRemocon(codeText, OptionMdl->CurrentSendPort);
    if (!error.isEmpty()) {
        kiki::MessageBox::warning(this, error, QStringLiteral(u"警告"));
    }
    return error.isEmpty();
}
