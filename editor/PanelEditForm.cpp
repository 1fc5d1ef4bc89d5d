#include "PanelEditForm.h"

#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "CellClipboard.h"
#include "CellSummary.h"
#include "CommandOverlay.h"
#include "Cp932.h"
#include "EditCommandForm.h"
#include "EditorKeys.h"
#include "FileRead.h"
#include "Folders.h"
#include "InputStrForm.h"
#include "LabelSidecar.h"
#include "MessageBox.h"
#include "PanelEditFormPicture.h"
#include "PanelLabels.h"
#include "PanelUndo.h"
#include "RegisterRules.h"
#include "UiFont.h"
#include "ui_PanelEditForm.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

constexpr int Panel1Height = 98;
// Narrower pictures still leave the three buttons reachable (left 16, 75 wide).
constexpr int MinClientWidth = 16 + 75 + 16;

} // namespace

TPanelEditFm::TPanelEditFm(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TPanelEditFm>()),
      Labels(std::make_unique<kiki::editor::PanelLabels>(PanelImage)) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    // Beside a picture narrower than the buttons need.
    ui->PictureArea->viewport()->setBackgroundRole(QPalette::Window);
    // The keyboard starts on the picture: no button takes Enter (none is a default button).
    ui->Picture->setFocus();
    connect(ui->Picture, &TPanelPicture::pressed, this, &TPanelEditFm::FormMouseDown);
    connect(ui->SaveButton, &QPushButton::clicked, this, &TPanelEditFm::SaveButtonClick);
    connect(ui->SaveQuit, &QPushButton::clicked, this, &TPanelEditFm::SaveQuitClick);
    connect(ui->TyuusiButton, &QPushButton::clicked, this, &TPanelEditFm::TyuusiButtonClick);
    new kiki::editor::CommandView(
        this, ui->Picture,
        [this](int index) { return Table ? &std::as_const(*Table).GetButton(index) : nullptr; },
        [this](int index) {
            const kiki::panel::CellLabel* label = Labels->Label(index);
            return label ? label->text : QString();
        });
    kiki::editor::installPanelEditorKeyHelp(this);
    setToolTip(kiki::editor::panelEditorKeysHint());
    AddEditActions();
    connect(&Undo, &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
}

TPanelEditFm::~TPanelEditFm() = default;

TPanelPicture* TPanelEditFm::PictureWidget() const {
    return ui->Picture;
}

bool TPanelEditFm::Bind(kiki::panel::CPanelTable& table) {
    Table = &table;
    const QImage loaded = kiki::panel::readBmpFile(kiki::folders::fromPath(table.GetBitmapPath()),
                                                   &table.BitmapDiskBytes);
    if (loaded.isNull()) {
        kiki::MessageBox::warning(parentWidget(), kiki::panel::bitmapUnreadableText(),
                                  QStringLiteral("Error"));
        return false;
    }
    PanelImage = loaded.convertToFormat(QImage::Format_RGB32);
    // The caption names the panel, with a star while it has unsaved changes; a screen
    // reader names the window after its panel.
    const QString fileName = QFileInfo(kiki::folders::fromPath(table.TablePath)).fileName();
    setWindowTitle(QStringLiteral(u"パネル編集 - %1[*]").arg(fileName));
    setAccessibleName(fileName);
    // Each cell of the labels file counts only while its pixels are as they were saved.
    std::optional<kiki::panel::LabelSidecar> sidecar = kiki::panel::readLabelSidecar(table);
    Labels->Reset(sidecar ? std::move(sidecar->cells) : std::map<int, kiki::panel::KnownLabel>{},
                  table.GetButtonWidth(), table.GetButtonHeight(), table.GetColumns());
    Undo.clear();
    ui->Picture->SetPicture(&PanelImage, table.GetButtonWidth(), table.GetButtonHeight(),
                            table.GetColumns(), table.GetRows());
    ui->Picture->SetSummary([this](int index) { return CellSummary(index); });
    FitOnScreen();
    return true;
}

// The frame around the client area: the window's own once the platform knows it; before the
// first show the owner's frame, drawn by the same window manager, stands in for it.
QMargins TPanelEditFm::EstimatedFrame() const {
    if (const QWindow* handle = windowHandle(); handle && !handle->frameMargins().isNull()) {
        return handle->frameMargins();
    }
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) {
        return {};
    }
    const QRect outer = owner->frameGeometry();
    const QRect inner = owner->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

// Once shown, the platform may tell a frame other than the one the window was fitted for.
void TPanelEditFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!PanelImage.isNull() && EstimatedFrame() != FittedFrame) {
        FitOnScreen();
    }
}

// The client area is the picture above the button panel, centred on the screen by the
// window's outer size. A picture that does not fit in the screen's available area scrolls
// inside it, so that the buttons stay on the screen.
void TPanelEditFm::FitOnScreen() {
    const QMargins frame = EstimatedFrame();
    FittedFrame = frame;
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QSize picture = PanelImage.size();
    QSize view = picture;
    if (screen) {
        const QRect available = screen->availableGeometry();
        const int maxWidth =
            std::max(MinClientWidth, available.width() - frame.left() - frame.right());
        const int maxHeight =
            std::max(1, available.height() - frame.top() - frame.bottom() - Panel1Height);
        const int bar = ui->PictureArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        bool across = picture.width() > maxWidth;
        bool down = picture.height() > maxHeight;
        // A scroll bar takes room from the other direction.
        across = across || (down && picture.width() + bar > maxWidth);
        down = down || (across && picture.height() + bar > maxHeight);
        view = QSize(across ? maxWidth : picture.width() + (down ? bar : 0),
                     down ? maxHeight : picture.height() + (across ? bar : 0));
    }
    const int width = std::max(view.width(), MinClientWidth);
    const int height = view.height() + Panel1Height;
    setFixedSize(width, height);
    ui->PictureArea->setGeometry(0, 0, width, view.height());
    ui->Panel1->setGeometry(0, view.height(), width, Panel1Height);
    if (!screen) {
        return;
    }
    const QRect area = screen->geometry();
    const int outerWidth = width + frame.left() + frame.right();
    const int outerHeight = height + frame.top() + frame.bottom();
    // C++ division truncates toward zero, as the placement rule wants for large windows.
    int left = area.left() + (area.width() - outerWidth) / 2;
    int top = area.top() + (area.height() - outerHeight) / 2;
    // Off a task bar or a panel of the desktop, whose room the centring does not know.
    const QRect available = screen->availableGeometry();
    left = std::max(available.left(),
                    std::min(left, available.left() + available.width() - outerWidth));
    top = std::max(available.top(),
                   std::min(top, available.top() + available.height() - outerHeight));
    move(left, top);
}

int TPanelEditFm::HoverIndex() const {
    const TPanelPicture* picture = ui->Picture;
    if (!Table || !picture->InGrid(picture->HoverColumn(), picture->HoverRow())) {
        return -1;
    }
    return picture->HoverRow() * Table->GetColumns() + picture->HoverColumn();
}

// The cell acted on is the highlighted one, not the one under the click.
void TPanelEditFm::FormMouseDown(Qt::MouseButton button) {
    const int index = HoverIndex();
    if (index < 0 || (button != Qt::LeftButton && button != Qt::RightButton)) {
        return;
    }
    QToolTip::hideText();
    if (button == Qt::LeftButton) {
        const kiki::panel::CButtonInfo before = Table->GetButton(index);
        TEditCommandFm editor(this);
        editor.LoadCell(Table->GetButton(index), Table);
        if (editor.exec() == QDialog::Accepted &&
            !kiki::editor::sameContent(before, Table->GetButton(index))) {
            Undo.push(new kiki::editor::CellChange(QStringLiteral(u"登録"), *Table, index, before));
        }
        return;
    }
    TInputStringFm input(this);
    const kiki::panel::CellLabel* known = Labels->Label(index);
    const QRect cell = CellRect(index);
    input.SetLabel(known ? *known : kiki::panel::CellLabel{},
                   [this, cell](const kiki::panel::CellLabel& label) {
                       return !kiki::editor::layoutLabel(PanelImage, cell, label, font()).cut;
                   });
    if (input.exec() == QDialog::Accepted) {
        DrawLabel(index, input.Label());
    }
}

const kiki::panel::CellLabel* TPanelEditFm::KnownLabel(int index) const {
    return Labels->Label(index);
}

QRect TPanelEditFm::CellRect(int index) const {
    const int columns = Table->GetColumns();
    return ui->Picture->CellRect(index % columns, index / columns);
}

QString TPanelEditFm::CellSummary(int index) const {
    const kiki::panel::CButtonInfo& cell = Table->GetButton(index);
    QString summary = kiki::editor::cellSummary(cell);
    // A switch to a panel not made yet says so after the panel's name.
    if (const auto code = cell.GetCode();
        code[0] == 'G' &&
        !kiki::editor::panelExists(kiki::cp932::toUnicode(std::string(1, code[1])))) {
        summary += kiki::editor::notYetText();
    }
    if (const kiki::panel::CellLabel* label = Labels->Label(index);
        label && !label->text.isEmpty()) {
        summary += QStringLiteral(u"\nラベル: ") + label->text;
    }
    return summary;
}

// Into the picture itself, so that the next save writes it into the bitmap file. Black on
// white whatever the desktop's colours, as the picture is saved and shown elsewhere.
void TPanelEditFm::DrawLabel(int index, const kiki::panel::CellLabel& label) {
    const QRect cell = CellRect(index);
    if ((cell & PanelImage.rect()).isEmpty()) {
        return;
    }
    Undo.push(new kiki::editor::LabelChange(PanelImage, *Labels, index, cell, label, font()));
}

void TPanelEditFm::AddEditActions() {
    Undo.setUndoLimit(kiki::editor::MaxUndoSteps);
    // Whatever a step changed, the picture shows it (a label, or a cell's tooltip).
    connect(&Undo, &QUndoStack::indexChanged, ui->Picture, &TPanelPicture::CommandsChanged);
    const auto add = [this](const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    add({QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] { Undo.undo(); });
    add({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        [this] { Undo.redo(); });
    add({QKeySequence(Qt::CTRL | Qt::Key_C)}, [this] { CopyCell(); });
    add({QKeySequence(Qt::CTRL | Qt::Key_V)}, [this] { PasteCell(); });
    add({QKeySequence(Qt::Key_Delete)}, [this] { ClearCell(); });
}

void TPanelEditFm::CopyCell() {
    const int index = HoverIndex();
    if (index >= 0) {
        QGuiApplication::clipboard()->setMimeData(
            kiki::editor::cellMimeData(Table->GetButton(index)).release());
    }
}

void TPanelEditFm::PasteCell() {
    const int index = HoverIndex();
    if (index < 0) {
        return;
    }
    const kiki::editor::ClipboardCell pasted =
        kiki::editor::clipboardCell(QGuiApplication::clipboard()->mimeData());
    kiki::panel::CButtonInfo& cell = Table->GetButton(index);
    const kiki::panel::CButtonInfo before = cell;
    const QString refusal =
        pasted.clip ? kiki::editor::registerClip(*pasted.clip, *Table, cell) : pasted.refusal;
    if (!refusal.isEmpty()) {
        kiki::MessageBox::warning(this, refusal, QStringLiteral(u"警告"));
        return;
    }
    if (!kiki::editor::sameContent(before, cell)) {
        Undo.push(new kiki::editor::CellChange(QStringLiteral(u"貼り付け"), *Table, index, before));
    }
}

// To なし, as 登録 of なし leaves a cell.
void TPanelEditFm::ClearCell() {
    const int index = HoverIndex();
    if (index < 0) {
        return;
    }
    kiki::panel::CButtonInfo& cell = Table->GetButton(index);
    const kiki::panel::CButtonInfo before = cell;
    kiki::editor::registerClip({}, *Table, cell);
    if (!kiki::editor::sameContent(before, cell)) {
        Undo.push(new kiki::editor::CellChange(QStringLiteral(u"削除"), *Table, index, before));
    }
}

// No button of this window is a cancel button: Escape does nothing.
void TPanelEditFm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPanelEditFm::IsPictureModified() const {
    const int clean = Undo.cleanIndex();
    if (clean < 0) {
        return true;
    }
    const int from = std::min(clean, Undo.index());
    const int to = std::max(clean, Undo.index());
    for (int i = from; i < to; ++i) {
        if (dynamic_cast<const kiki::editor::LabelChange*>(Undo.command(i))) {
            return true;
        }
    }
    return false;
}

bool TPanelEditFm::Save() {
    // A save after commands alone rewrites the table file alone.
    if (!Table->WriteTable(this, PanelImage, IsPictureModified(), [this] { WriteLabels(); })) {
        return false; // the failure has been shown; the work stays here, unsaved
    }
    Undo.setClean();
    return true;
}

// After the table file and bitmap are written: the labels file, for the bitmap as written.
// It is written only when its bytes change; a panel no label was written on gets none.
void TPanelEditFm::WriteLabels() {
    if (Labels->Empty() && !Labels->FromFile()) {
        return;
    }
    const QByteArray bytes = Labels->SidecarBytes(Table->GetRows());
    const QString path = kiki::folders::fromPath(kiki::panel::labelSidecarPath(Table->TablePath));
    const kiki::files::ReadResult onDisk =
        kiki::files::readRegularFile(kiki::folders::toPath(path), bytes.size());
    if (onDisk.status == kiki::files::ReadStatus::Ok && onDisk.bytes == bytes) {
        return;
    }
    QString reason;
    if (!kiki::panel::writeFile({path, bytes}, kiki::panel::Replace::ByRename, &reason)) {
        kiki::MessageBox::warning(
            this,
            QStringLiteral(u"ラベルの記録「%1」を書き込めませんでした。パネルは保存されています。"
                           u"次にラベルを書くとき、前のラベルが残ることがあります。")
                    .arg(path) +
                (reason.isEmpty() ? QString() : u'\n' + reason),
            QStringLiteral(u"警告"));
    }
}

void TPanelEditFm::SaveButtonClick() {
    Save();
}

void TPanelEditFm::SaveQuitClick() {
    if (Save()) {
        accept();
    }
}

void TPanelEditFm::TyuusiButtonClick() {
    reject();
}

void TPanelEditFm::reject() {
    if (IsModified() &&
        !kiki::MessageBox::question(this, QStringLiteral(u"キャンセルして良いですか？"),
                                    QStringLiteral(u"注意"))) {
        return;
    }
    QDialog::reject();
}
