#include "MainForm.h"

#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "Folders.h"
#include "GridPicture.h"
#include "Guide.h"
#include "Keyboard.h"
#include "MessageBox.h"
#include "NewPanel.h"
#include "NumberText.h"
#include "OpenByPath.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelFiles.h"
#include "PanelLock.h"
#include "PanelMarks.h"
#include "RemoconProtocol.h"
#include "SettingsStore.h"
#include "SiteExport.h"
#include "UiFont.h"
#include "ui_MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

const QString relayPortKey = QStringLiteral("Env/RelayPort");
const QString remoconPortKey = QStringLiteral("Env/RemoconPort");
constexpr int defaultRelayPort = 1;
constexpr int defaultRemoconPort = 3;

const QString unlockCaption = QStringLiteral(u"設定変更\u3000SHIFTを押しながら");
const QString lockCaption = QStringLiteral(u"設定ロック");

// The character a key press types, as a Windows edit would receive it: keys that type
// nothing (arrows, Delete, SHIFT, ...) give none and are left to the edit itself.
std::optional<QChar> typedCharacter(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(u'\t');
    case Qt::Key_Backspace:
        return QChar(u'\b');
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(u'\r');
    case Qt::Key_Escape:
        return QChar(0x1b);
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    const QString text = event.text();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const auto mods = event.modifiers();
    if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier)) {
        // Ctrl+letter types a control character (so Ctrl+V pastes nothing); Ctrl with
        // anything else types nothing.
        const QChar c = text.at(0);
        if (c.isLetter() && c.unicode() < 0x80) {
            return QChar(static_cast<char16_t>(c.toUpper().unicode() & 0x1f));
        }
        return std::nullopt;
    }
    // More than one character at once (a composed sequence) is never a single digit.
    return text.size() == 1 ? text.at(0) : QChar(QChar::ReplacementCharacter);
}

// Whether the folder holds an entry of this name, letter case ignored, as Windows and the
// table reader find it.
bool existsIgnoringCase(const QString& folder, const QString& name) {
    const auto entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                QDir::NoDotAndDotDot);
    return std::any_of(entries.begin(), entries.end(), [&name](const QString& entry) {
        return entry.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

TMainPanelFm::TMainPanelFm(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainPanelFm>()) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    move(0, 0);

    for (QLineEdit* edit : {ui->RelayPortEd, ui->RemoconPortEd}) {
        edit->setFont(kiki::uiFont(19));
        // One character by typing or pasting; a stored number of more digits is still shown
        // whole (maxLength would cut "12" to "1").
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".?")), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
    }

    connect(ui->CancelButton, &QPushButton::clicked, this, &TMainPanelFm::CancelButtonClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TMainPanelFm::Button1Click);
    connect(ui->TestRimocon, &QPushButton::clicked, this, &TMainPanelFm::TestRimoconClick);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (ui->PageControl1->currentWidget() == ui->TabSheet2) {
            TabSheet2Show();
        }
    });
    connect(ui->UpdateList, &QPushButton::clicked, this, &TMainPanelFm::UpdateListClick);
    connect(ui->SiteExportButton, &QPushButton::clicked, this,
            &TMainPanelFm::SiteExportButtonClick);
    problemMarker_ = new kiki::app::PanelProblemMarker(ui->FileListBox);
    connect(ui->FileListBox, &QListWidget::itemSelectionChanged, this,
            &TMainPanelFm::FileListBoxChange);
    connect(ui->OpenButton, &QPushButton::clicked, this, &TMainPanelFm::OpenButtonClick);
    connect(ui->OK_Button, &QPushButton::clicked, this, &TMainPanelFm::OK_ButtonClick);
    ui->FileName->installEventFilter(this);
    // Enter in the list opens the selected panel, as "開く" does.
    ui->FileListBox->installEventFilter(this);
    // The entries of a new panel are names and numbers: the input method starts closed,
    // and only the bitmap name may be switched to Japanese input.
    for (QLineEdit* edit :
         {ui->FileName, ui->YokoSuu, ui->TateSuu, ui->ButtonWidth, ui->ButtonHeight}) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    ui->BmpFileName->setInputMethodHints(Qt::ImhPreferLatin);

    // F1 anywhere in the window opens the user's guide in the browser.
    auto* guide = new QAction(this);
    guide->setObjectName(QStringLiteral("GuideAction"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    guide->setShortcutContext(Qt::WindowShortcut);
    addAction(guide);
    connect(guide, &QAction::triggered, this, [this] { kiki::openGuide(this); });

    FormCreate();
}

TMainPanelFm::~TMainPanelFm() = default;

void TMainPanelFm::FormCreate() {
    // An existing folder, or a failure, passes silently. The documents folder is made too:
    // unlike Windows, a Linux account need not have one.
    QDir().mkpath(TOptionMdl::GetWorkFolder(this));
    // The list opens on the existing panels.
    RefreshFileList();
}

void TMainPanelFm::FormShow() {
    if (settingsLoaded_) {
        return;
    }
    LoadSettings();
    settingsLoaded_ = true;
    ui->RelayPortEd->setText(QString::number(OptionMdl->RelayPort));
    ui->RemoconPortEd->setText(QString::number(OptionMdl->RemoconPort));
}

void TMainPanelFm::FormClose() {
    if (!settingsLoaded_ || settingsSaved_) {
        return;
    }
    settingsSaved_ = true;
    SaveSettings();
}

void TMainPanelFm::LoadSettings() {
    const auto store = kiki::settings::open();
    OptionMdl->RelayPort = kiki::parsePortSetting(store->value(relayPortKey), defaultRelayPort);
    OptionMdl->RemoconPort =
        kiki::parsePortSetting(store->value(remoconPortKey), defaultRemoconPort);
}

void TMainPanelFm::SaveSettings() {
    const auto store = kiki::settings::open();
    // Decimal text: REG_SZ in the registry, as other programs reading the key expect.
    store->setValue(relayPortKey, QString::number(OptionMdl->RelayPort));
    store->setValue(remoconPortKey, QString::number(OptionMdl->RemoconPort));
    store->sync();
    if (store->status() != QSettings::NoError) {
        kiki::MessageBox::warning(this, QStringLiteral(u"設定を保存できませんでした。\n") +
                                            store->fileName());
    }
}

void TMainPanelFm::FilterPortKey(QLineEdit* edit, QChar& key) {
    if (key == u'\t') {
        return;
    }
    // A full-width digit is the digit it shows.
    const std::optional<int> digit = kiki::parseNumberText(QString(key), 1, 9);
    if (!digit) {
        key = QChar(0);
        return;
    }
    const int port = *digit;
    edit->setText(QString::number(port));
    if (edit == ui->RelayPortEd) {
        OptionMdl->RelayPort = port;
    } else if (edit == ui->RemoconPortEd) {
        OptionMdl->RemoconPort = port;
    }
}

void TMainPanelFm::CancelButtonClick() {
    close();
}

void TMainPanelFm::Button1Click() {
    if (kiki::keyboard::shiftDown() && !ui->OptionGroup->isEnabledTo(this)) {
        ui->OptionGroup->setEnabled(true);
        ui->RelayPortEd->setFocus();
        ui->Button1->setText(lockCaption);
    } else {
        ui->OptionGroup->setEnabled(false);
        ui->Button1->setText(unlockCaption);
    }
}

// The presence test of the learning unit: only a port that cannot be opened is reported;
// an answer and a missing answer end alike.
void TMainPanelFm::TestRimoconClick() {
    kiki::device::TestRimocon(this, OptionMdl->RemoconPort);
}

void TMainPanelFm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainPanelFm::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

bool TMainPanelFm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->FileListBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The item with the focus frame, when the list took the focus without a selection.
            if (ui->FileListBox->selectedItems().isEmpty() && ui->FileListBox->currentItem()) {
                ui->FileListBox->currentItem()->setSelected(true);
            }
            OpenButtonClick();
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == ui->FileName && event->type() == QEvent::FocusOut) {
        // Leaving the edit for another control, not switching to another window.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            FileNameExit();
        }
        return QMainWindow::eventFilter(watched, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (event->type() != QEvent::KeyPress || !edit ||
        (edit != ui->RelayPortEd && edit != ui->RemoconPortEd) || !edit->isEnabled()) {
        return QMainWindow::eventFilter(watched, event);
    }
    const std::optional<QChar> typed = typedCharacter(*static_cast<QKeyEvent*>(event));
    if (!typed) {
        return false;
    }
    QChar key = *typed;
    FilterPortKey(edit, key);
    // A tab goes on to move the focus. Anything else is consumed here: swallowed, or the
    // digit FilterPortKey has already put into the edit, which takes nothing more.
    return key != u'\t';
}

// ---- Existing panels ----

void TMainPanelFm::RefreshFileList() {
    ui->FileListBox->clear();
    const QDir work(TOptionMdl::GetWorkFolder(this));
    const QStringList names =
        work.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (kiki::app::isPanelFileName(name)) {
            ui->FileListBox->addItem(name);
        }
    }
    problemMarker_->start(work.path(), TOptionMdl::GetPublishFolder(this));
    ui->FileListBox->setCurrentRow(-1);
    ui->FileListBox->clearSelection();
}

void TMainPanelFm::TabSheet2Show() {
    RefreshFileList();
}

void TMainPanelFm::UpdateListClick() {
    RefreshFileList();
}

// The page goes into the work folder, with the panels it shows, replaced at each export;
// it is no panel, so neither the list nor the checks see it.
void TMainPanelFm::SiteExportButtonClick() {
    const QString work = TOptionMdl::GetWorkFolder(this);
    const QString page = QDir(work).filePath(QStringLiteral(u"ヴァントレルパネル一覧.html"));
    QString reason;
    std::optional<QByteArray> html;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        html = kiki::panel::siteHtml(work, &reason);
        QApplication::restoreOverrideCursor();
    }
    if (!html) {
        kiki::MessageBox::warning(this, reason);
        return;
    }
    if (!kiki::panel::writeFileAtomically(page, *html, &reason)) {
        kiki::MessageBox::warning(
            this, QStringLiteral(u"「%1」を書き込めませんでした。\n%2").arg(page, reason));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        kiki::MessageBox::warning(this,
                                  QStringLiteral(u"ページをブラウザーで開けませんでした。\n%1")
                                      .arg(QDir::toNativeSeparators(page)));
    }
}

// The preview: the bitmap named on the first line of the selected table file. Whatever
// fails leaves the previous picture and says nothing.
void TMainPanelFm::FileListBoxChange() {
    const QList<QListWidgetItem*> selected = ui->FileListBox->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const QString work = TOptionMdl::GetWorkFolder(this);
    const std::optional<std::string> line =
        kiki::app::bitmapNameOfTable(QDir(work).filePath(selected.front()->text()));
    if (!line) {
        return;
    }
    const std::string& name = *line;
    // Outside input: only a file beside the table file may be shown.
    if (!kiki::panel::isPlainFileName(name)) {
        return;
    }
    const QImage picture = kiki::panel::readBmpFile(
        kiki::folders::findIgnoringCase(work, kiki::cp932::toUnicode(name)));
    if (!picture.isNull()) {
        ui->Preview->setPixmap(QPixmap::fromImage(picture));
    }
}

void TMainPanelFm::OpenButtonClick() {
    const QList<QListWidgetItem*> selected = ui->FileListBox->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const std::optional<char> identifier =
        kiki::app::identifierOfFileName(selected.front()->text());
    if (!identifier) {
        // No single-byte identifier names this file: 機器操作<id>.tbl cannot be it.
        kiki::MessageBox::warning(this, QStringLiteral(u"指定されたファイルがありません"));
        return;
    }
    OpenPanel(*identifier);
}

void TMainPanelFm::OpenPanel(char identifier) {
    // Found as Windows finds it: 機器操作a.tbl opens 機器操作A.tbl.
    OpenPanelFile(kiki::folders::findIgnoringCase(TOptionMdl::GetWorkFolder(this),
                                                  kiki::app::tableFileName(identifier)));
}

namespace {

// Whether a table file can be opened for reading: only a plain file (a FIFO would wait).
bool readableFile(const QString& path) {
    QFile probe(path);
    return QFileInfo(path).isFile() && probe.open(QIODevice::ReadOnly);
}

// Sets a flag for as long as it lives.
struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
};

} // namespace

void TMainPanelFm::OpenPanelFile(const QString& path) {
    if (!readableFile(path)) {
        kiki::MessageBox::warning(this, QStringLiteral(u"指定されたファイルがありません"));
        return;
    }
    // Another copy of the program editing this panel would overwrite our work, or we its.
    kiki::app::PanelLock lock(path);
    if (!lock.settle(this)) {
        return;
    }

    kiki::panel::CPanelTable table;
    QString error = table.ReadTable(kiki::folders::toPath(path), this);
    if (error.isEmpty()) {
        // The bitmap may be another panel's too, open in another copy of the program.
        lock.lockBitmap(kiki::folders::fromPath(table.GetBitmapPath()));
        if (!lock.settle(this)) {
            return;
        }
        error = table.CheckBitmap(this);
    }
    if (!error.isEmpty()) {
        kiki::MessageBox::warning(this, error, QStringLiteral("Error"));
        return;
    }
    ShowEditor(table, path);
}

void TMainPanelFm::ShowEditor(kiki::panel::CPanelTable& table, const QString& path) {
    // Destroyed before the table it borrows.
    {
        TPanelEditFm editor(this);
        if (!editor.Bind(table)) {
            return;
        }
        editor.exec();
    }
    // The editor may have saved a new picture: the list and the preview show it now.
    RefreshFileList();
    const QString name = QFileInfo(path).fileName();
    for (int row = 0; row < ui->FileListBox->count(); ++row) {
        if (ui->FileListBox->item(row)->text() == name) {
            ui->FileListBox->setCurrentRow(row);
            break;
        }
    }
}

void TMainPanelFm::OpenFile(const QString& path) {
    const Busy busy(opening_);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty() || !readableFile(absolute)) {
        kiki::MessageBox::warning(this, QStringLiteral(u"指定されたファイルがありません"));
        return;
    }
    const QString fileName = QFileInfo(absolute).fileName();
    if (!kiki::app::identifierOfFileName(fileName)) {
        kiki::MessageBox::warning(this, kiki::app::notAPanelFileText(fileName));
        return;
    }
    const QString work = TOptionMdl::GetWorkFolder(this);
    if (kiki::app::isDirectlyIn(absolute, work)) {
        OpenPanelFile(absolute);
        return;
    }

    // From elsewhere: read and checked where it is, so that a damaged panel is reported
    // before anything is copied, then copied into the work folder, where saving writes.
    kiki::panel::CPanelTable table;
    QString error = table.ReadTable(kiki::folders::toPath(absolute), this);
    if (error.isEmpty()) {
        error = table.CheckBitmap(this);
    }
    if (!error.isEmpty()) {
        kiki::MessageBox::warning(this, error, QStringLiteral("Error"));
        return;
    }
    const kiki::app::PanelCopy copy(table, absolute, work);
    if (!copy.ask(this)) {
        return;
    }
    kiki::app::PanelLock lock(copy.targetTablePath());
    lock.lockBitmap(copy.targetBitmapPath());
    if (!lock.settle(this)) {
        return;
    }
    if (!copy.copy(this, table)) {
        return;
    }
    ShowEditor(table, copy.targetTablePath());
}

void TMainPanelFm::HandOver(const QString& path) {
    // The window the user must deal with first comes to the front.
    QWidget* front = QApplication::activeModalWidget();
    if (!front) {
        front = this;
        if (isMinimized()) {
            showNormal();
        }
    }
    front->raise();
    front->activateWindow();
    // Several starts at once (a file manager starts one per file) each hand over a path:
    // every one opens in turn, and a path already waiting is not queued twice.
    if (!path.isEmpty() && !pendingPaths_.contains(path)) {
        pendingPaths_.append(path);
        QTimer::singleShot(0, this, &TMainPanelFm::OpenPendingPath);
    }
}

// A panel is opened only from the main window at rest: never over an open editor or a
// question, nor from inside a device exchange that waits with the events running.
void TMainPanelFm::OpenPendingPath() {
    if (pendingPaths_.isEmpty() || opening_ || QApplication::activeModalWidget()) {
        return; // tried again when the windows over this one have closed
    }
    const QString path = pendingPaths_.takeFirst();
    OpenFile(path);
    if (!pendingPaths_.isEmpty()) {
        QTimer::singleShot(0, this, &TMainPanelFm::OpenPendingPath);
    }
}

bool TMainPanelFm::event(QEvent* event) {
    if (event->type() == QEvent::WindowUnblocked && !pendingPaths_.isEmpty()) {
        QTimer::singleShot(0, this, &TMainPanelFm::OpenPendingPath);
    }
    return QMainWindow::event(event);
}

// ---- New panels ----

void TMainPanelFm::FileNameExit() {
    const QString id = ui->FileName->text();
    if (id.isEmpty()) {
        kiki::MessageBox::warning(this, QStringLiteral(u"識別子が未入力"));
        ui->FileName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!kiki::app::isIdentifierChar(id.front())) {
        return;
    }
    // A name the user typed stays; the one proposed for an earlier identifier follows.
    const QString current = ui->BmpFileName->text();
    if (current.isEmpty() || current == proposedBitmapName_) {
        proposedBitmapName_ = QStringLiteral(u"機器操作") + id.front() + QStringLiteral(".bmp");
        ui->BmpFileName->setText(proposedBitmapName_);
        ui->CanChange->show();
    }
}

// Every step may end the creation; the order of the checks is what the user meets: the
// identifier, an existing panel, the bitmap name, the numbers, an existing bitmap.
void TMainPanelFm::OK_ButtonClick() {
    using kiki::MessageBox;
    const QString idText = ui->FileName->text();
    if (idText.size() != 1 || !kiki::app::isIdentifierChar(idText.front())) {
        MessageBox::warning(this, QStringLiteral(u"ファイル識別子が不正です"));
        return;
    }
    const char identifier = static_cast<char>(idText.front().unicode());

    // "a" and "A" name the same panel for the host, which runs on Windows.
    const QString work = TOptionMdl::GetWorkFolder(this);
    const QString tableName = kiki::app::tableFileName(identifier);
    if (QFileInfo::exists(kiki::folders::findIgnoringCase(work, tableName))) {
        MessageBox::warning(this, QStringLiteral(u"すでにファイルがあります"));
        return;
    }
    const QString tablePath = QDir(work).filePath(tableName);

    bool encodable = true;
    std::string bitmapName = kiki::cp932::fromUnicode(ui->BmpFileName->text(), &encodable);
    if (!encodable) {
        MessageBox::warning(
            this, QStringLiteral(u"ビットマップファイル名に、テーブルファイルに書けない文字"
                                 u"（シフトJISにない文字）があります。"));
        return;
    }
    bitmapName = kiki::app::withBitmapExtension(bitmapName);
    QString bitmapText = kiki::cp932::toUnicode(bitmapName);
    ui->BmpFileName->setText(bitmapText);
    if (!kiki::panel::isPlainFileName(bitmapName)) {
        MessageBox::warning(this, QStringLiteral(u"ビットマップファイル名「%1」は使えません。"
                                                 u"フォルダを含まないファイル名にしてください。")
                                      .arg(bitmapText));
        return;
    }
    if (bitmapName.size() > kiki::app::MaxBitmapNameBytes) {
        MessageBox::warning(this, QStringLiteral(u"ビットマップファイル名が長すぎます。"
                                                 u"%1バイト（全角%2文字）までです。")
                                      .arg(kiki::app::MaxBitmapNameBytes)
                                      .arg(kiki::app::MaxBitmapNameBytes / 2));
        return;
    }
    // A table file saved as a picture would be lost, this panel's own among them.
    if (bitmapText.endsWith(QStringLiteral(".tbl"), Qt::CaseInsensitive)) {
        MessageBox::warning(this, QStringLiteral(u"ビットマップファイル名「%1」は使えません。"
                                                 u"テーブルファイル（.tbl）の名前です。")
                                      .arg(bitmapText));
        return;
    }
    // Found as the table reader finds it: grid.bmp is the Grid.bmp already there.
    const bool bitmapExists = existsIgnoringCase(work, bitmapText);
    const QString bitmapPath = bitmapExists ? kiki::folders::findIgnoringCase(work, bitmapText)
                                            : QDir(work).filePath(bitmapText);

    // Whole numbers only, full-width digits among them.
    struct NumberField {
        QLineEdit* edit;
        QString caption;
        int max;
    };
    const NumberField fields[] = {
        {ui->YokoSuu, ui->Label3->text(), kiki::app::MaxColumns},
        {ui->TateSuu, ui->Label4->text(), static_cast<int>(kiki::panel::MaxCells)},
        {ui->ButtonWidth, ui->Label5->text(), static_cast<int>(kiki::panel::MaxBitmapSide)},
        {ui->ButtonHeight, ui->Label6->text(), static_cast<int>(kiki::panel::MaxBitmapSide)},
    };
    qint64 numbers[4] = {};
    for (size_t i = 0; i < std::size(fields); ++i) {
        const std::optional<int> value =
            kiki::parseNumberText(fields[i].edit->text(), INT32_MIN, INT32_MAX);
        if (!value) {
            MessageBox::warning(this,
                                kiki::numberRangeMessage(fields[i].caption, 1, fields[i].max));
            return;
        }
        numbers[i] = *value;
    }
    const qint64 columns = numbers[0];
    const qint64 rows = numbers[1];
    const qint64 width = numbers[2];
    const qint64 height = numbers[3];
    if (columns <= 0 || rows <= 0 || width <= 0 || height <= 0) {
        MessageBox::warning(this, QStringLiteral(u"ボタンサイズが不正です"));
        return;
    }
    // Limits of the table file and of the bitmap check, which the host shares: a panel
    // beyond them could never be opened again.
    if (columns > kiki::app::MaxColumns) {
        MessageBox::warning(this, QStringLiteral(u"横の数は%1までです。"
                                                 u"それより多いとテーブルファイルに書けません。")
                                      .arg(kiki::app::MaxColumns));
        return;
    }
    if (columns * rows > kiki::panel::MaxCells) {
        MessageBox::warning(this, QStringLiteral(u"ボタンの数（横の数×縦の数）は%1個までです。")
                                      .arg(kiki::panel::MaxCells));
        return;
    }
    const qint64 pictureWidth = columns * width;
    const qint64 pictureHeight = rows * height;
    if (pictureWidth > kiki::panel::MaxBitmapSide || pictureHeight > kiki::panel::MaxBitmapSide ||
        pictureWidth * pictureHeight * 4 > kiki::panel::MaxBitmapBytes) {
        MessageBox::warning(this, QStringLiteral(u"ビットマップが大きすぎます（%1×%2ピクセル）。"
                                                 u"一辺%3ピクセル、%4メガピクセルまでです。")
                                      .arg(pictureWidth)
                                      .arg(pictureHeight)
                                      .arg(kiki::panel::MaxBitmapSide)
                                      .arg(kiki::panel::MaxBitmapBytes / 4 / 1024 / 1024));
        return;
    }

    // The folder may have been removed while the program ran; a save makes it again too.
    QDir().mkpath(work);
    if (bitmapExists) {
        // The bitmap is used as it is, and named as the folder spells it. A panel that
        // could never be opened is not made: the bitmap must fit the grid.
        bool spellable = true;
        const std::string onDisk =
            kiki::cp932::fromUnicode(QFileInfo(bitmapPath).fileName(), &spellable);
        if (spellable && kiki::panel::isPlainFileName(onDisk)) {
            bitmapName = onDisk;
            bitmapText = kiki::cp932::toUnicode(onDisk);
            ui->BmpFileName->setText(bitmapText);
        }
        const QImage existing = kiki::panel::readBmpFile(bitmapPath);
        if (existing.isNull()) {
            MessageBox::warning(this, kiki::panel::bitmapUnreadableText() + u'\n' +
                                          QStringLiteral(u"「%1」").arg(bitmapText));
            return;
        }
        if (!kiki::panel::pictureFitsGrid(existing.width(), existing.height(), width, height,
                                          columns, rows)) {
            MessageBox::warning(
                this, kiki::panel::bitmapSizeText() + u'\n' +
                          QStringLiteral(u"「%1」は%2×%3ピクセルですが、升目は%4×%5ピクセルです。")
                              .arg(bitmapText)
                              .arg(existing.width())
                              .arg(existing.height())
                              .arg(pictureWidth)
                              .arg(pictureHeight));
            return;
        }
        MessageBox::info(this, QStringLiteral(u"ＢＭＰファイルはすでにあるので作りません"));
        // Two panels on one picture: a label written on one shows on the other.
        const QStringList sharing = kiki::app::tablesNamingBitmap(work, bitmapText);
        if (!sharing.isEmpty() &&
            !MessageBox::question(
                this, QStringLiteral(u"ビットマップファイル「%1」は%2でも使われています。"
                                     u"このパネルで文字を書くと、そちらのパネルの絵も変わります。"
                                     u"このビットマップで作成して良いですか？")
                          .arg(bitmapText, sharing.join(u'、')))) {
            return;
        }
    }
    const std::string table =
        kiki::app::initialTableText(bitmapName, static_cast<int>(width), static_cast<int>(height),
                                    static_cast<int>(columns), static_cast<int>(rows));
    QByteArray bmp;
    if (!bitmapExists) {
        const QImage grid =
            kiki::panel::gridPicture(static_cast<int>(columns), static_cast<int>(rows),
                                     static_cast<int>(width), static_cast<int>(height));
        ui->Image->setPixmap(QPixmap::fromImage(grid));
        if (!MessageBox::question(this, QStringLiteral(u"これで作成しても良いですか?"))) {
            return;
        }
        bmp = kiki::panel::bmpFileBytes(grid);
        if (bmp.isEmpty()) {
            MessageBox::warning(this, QStringLiteral(u"ＢＭＰファイルが作れません"));
            return;
        }
    }

    // A new bitmap and the table file are made together or not at all.
    QString reason;
    QString failed;
    const bool written =
        bitmapExists ? kiki::panel::writeFileAtomically(tablePath, table, &reason)
                     : kiki::panel::writeFilePair({bitmapPath, bmp}, {tablePath, table},
                                                  kiki::panel::Replace::ByRename, &reason, &failed);
    if (!written && !bitmapExists && failed == bitmapPath) {
        MessageBox::warning(this, QStringLiteral(u"ＢＭＰファイルが作れません"));
        return;
    }
    if (!written) {
        QString text =
            QStringLiteral(u"テーブルファイル「%1」を書き込めませんでした。").arg(tablePath);
        if (!reason.isEmpty()) {
            text += u'\n' + reason;
        }
        MessageBox::warning(this, text);
        return;
    }

    OpenPanel(identifier);
    ui->FileName->clear();
    ui->BmpFileName->clear();
    proposedBitmapName_.clear();
    ui->CanChange->hide();
}
