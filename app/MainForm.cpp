#include "MainForm.h"

#include "CPanelTable.h"
#include "Folders.h"
#include "Guide.h"
#include "MessageBox.h"
#include "NewPanel.h"
#include "OpenByPath.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelLock.h"
#include "SettingsStore.h"
#include "UiFont.h"
#include "WindowPlace.h"
#include "ui_MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <optional>
#include <utility>

TMainPanelFm::TMainPanelFm(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainPanelFm>()) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    // The first start opens at the top left in the size the window was drawn in; the size
    // and place the user last left it in come back at later starts.
    move(0, 0);
    RestorePlace();

    connect(ui->CancelButton, &QPushButton::clicked, this, &TMainPanelFm::CancelButtonClick);
    ui->OptionGroup->setLockButton(ui->Button1);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (ui->PageControl1->currentWidget() == ui->TabSheet2) {
            ui->TabSheet2->refresh();
        }
    });
    connect(ui->TabSheet2, &kiki::app::PanelListPage::openRequested, this,
            &TMainPanelFm::OpenPanel);
    connect(ui->TabSheet1, &kiki::app::NewPanelPage::created, this, &TMainPanelFm::OpenPanel);

    // Tab goes round the window: 終了, the tabs, the open page's controls, the settings and
    // their lock.
    QList<QWidget*> order{ui->CancelButton, ui->PageControl1};
    order << ui->TabSheet1->tabStops() << ui->TabSheet2->tabStops() << ui->OptionGroup->tabStops()
          << ui->Button1;
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }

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
    ui->TabSheet2->refresh();
}

void TMainPanelFm::FormShow() {
    if (settingsLoaded_) {
        return;
    }
    ui->OptionGroup->LoadSettings();
    settingsLoaded_ = true;
    // Once shown, the window's frame is known: the whole window is kept on the screen.
    if (!isMaximized()) {
        setGeometry(kiki::app::keptOnScreen(geometry(), FrameMargins(), minimumSizeHint(),
                                            AvailableArea(geometry())));
    }
}

void TMainPanelFm::FormClose() {
    if (!settingsLoaded_ || settingsSaved_) {
        return;
    }
    settingsSaved_ = true;
    SavePlace();
    ui->OptionGroup->SaveSettings();
}

// ---- The window's size and place ----

namespace {

const QString placeKey = QStringLiteral("Window/MainGeometry");
const QString maximizedKey = QStringLiteral("Window/MainMaximized");

// "left,top,width,height" of the client area, as stored.
std::optional<QRect> parsePlace(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    if (values[2] <= 0 || values[3] <= 0) {
        return std::nullopt;
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

} // namespace

QMargins TMainPanelFm::FrameMargins() const {
    if (const QWindow* handle = windowHandle()) {
        return handle->frameMargins();
    }
    return {};
}

QRect TMainPanelFm::AvailableArea(const QRect& place) const {
    QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : place;
}

void TMainPanelFm::RestorePlace() {
    const auto store = kiki::settings::open();
    const std::optional<QRect> place = parsePlace(store->value(placeKey).toString());
    if (!place) {
        return;
    }
    setGeometry(
        kiki::app::keptOnScreen(*place, FrameMargins(), minimumSizeHint(), AvailableArea(*place)));
    if (store->value(maximizedKey).toString() == QStringLiteral("1")) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TMainPanelFm::SavePlace() {
    const QRect place = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    if (!place.isValid()) {
        return;
    }
    const auto store = kiki::settings::open();
    store->setValue(placeKey, QStringLiteral("%1,%2,%3,%4")
                                  .arg(place.x())
                                  .arg(place.y())
                                  .arg(place.width())
                                  .arg(place.height()));
    store->setValue(maximizedKey, isMaximized() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMainPanelFm::CancelButtonClick() {
    close();
}

void TMainPanelFm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainPanelFm::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

// ---- Opening panels ----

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
        kiki::MessageBox::warning(this, kiki::app::noSuchFileText(QFileInfo(path).fileName()));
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
        // A panel that cannot be opened keeps the caption the host's users know.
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
    ui->TabSheet2->refresh();
    ui->TabSheet2->select(QFileInfo(path).fileName());
}

void TMainPanelFm::OpenFile(const QString& path) {
    const Busy busy(opening_);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty() || !readableFile(absolute)) {
        kiki::MessageBox::warning(
            this, kiki::app::noSuchFileText(path.isEmpty() ? QString()
                                                           : QDir::toNativeSeparators(absolute)));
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
        // A panel that cannot be opened keeps the caption the host's users know.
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
