#include "PanelListPage.h"

#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "Folders.h"
#include "MessageBox.h"
#include "NewPanel.h"
#include "OptionModule.h"
#include "PanelFiles.h"
#include "PanelMarks.h"
#include "SiteExport.h"
#include "ui_PanelListPage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QUrl>
#include <optional>
#include <string>

namespace kiki::app {

PanelListPage::PanelListPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::PanelListPage>()) {
    ui->setupUi(this);
    connect(ui->UpdateList, &QPushButton::clicked, this, &PanelListPage::refresh);
    connect(ui->SiteExportButton, &QPushButton::clicked, this,
            &PanelListPage::SiteExportButtonClick);
    problemMarker_ = new PanelProblemMarker(ui->FileListBox);
    connect(ui->FileListBox, &QListWidget::itemSelectionChanged, this,
            &PanelListPage::FileListBoxChange);
    connect(ui->OpenButton, &QPushButton::clicked, this, &PanelListPage::OpenButtonClick);
    // Enter in the list opens the selected panel, as "開く" does.
    ui->FileListBox->installEventFilter(this);
}

PanelListPage::~PanelListPage() = default;

QList<QWidget*> PanelListPage::tabStops() const {
    return {ui->FileListBox, ui->OpenButton, ui->UpdateList, ui->SiteExportButton};
}

void PanelListPage::refresh() {
    ui->FileListBox->clear();
    const QDir work(TOptionMdl::GetWorkFolder(window()));
    const QStringList names =
        work.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (isPanelFileName(name)) {
            ui->FileListBox->addItem(name);
        }
    }
    problemMarker_->start(work.path(), TOptionMdl::GetPublishFolder(window()));
    ui->FileListBox->setCurrentRow(-1);
    ui->FileListBox->clearSelection();
}

void PanelListPage::select(const QString& fileName) {
    for (int row = 0; row < ui->FileListBox->count(); ++row) {
        if (ui->FileListBox->item(row)->text() == fileName) {
            ui->FileListBox->setCurrentRow(row);
            break;
        }
    }
}

// The preview: the bitmap named on the first line of the selected table file. Whatever
// fails leaves the previous picture and says nothing.
void PanelListPage::FileListBoxChange() {
    const QList<QListWidgetItem*> selected = ui->FileListBox->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const QString work = TOptionMdl::GetWorkFolder(window());
    const std::optional<std::string> line =
        bitmapNameOfTable(QDir(work).filePath(selected.front()->text()));
    if (!line) {
        return;
    }
    const std::string& name = *line;
    // Outside input: only a file beside the table file may be shown.
    if (!panel::isPlainFileName(name)) {
        return;
    }
    const QImage picture =
        panel::readBmpFile(folders::findIgnoringCase(work, cp932::toUnicode(name)));
    if (!picture.isNull()) {
        ui->Preview->setPixmap(QPixmap::fromImage(picture));
    }
}

void PanelListPage::OpenButtonClick() {
    const QList<QListWidgetItem*> selected = ui->FileListBox->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const std::optional<char> identifier = identifierOfFileName(selected.front()->text());
    if (!identifier) {
        // No single-byte identifier names this file: 機器操作<id>.tbl cannot be it.
        MessageBox::warning(window(), QStringLiteral(u"指定されたファイルがありません"));
        return;
    }
    emit openRequested(*identifier);
}

// The page goes into the work folder, with the panels it shows, replaced at each export;
// it is no panel, so neither the list nor the checks see it.
void PanelListPage::SiteExportButtonClick() {
    QWidget* const owner = window();
    const QString work = TOptionMdl::GetWorkFolder(owner);
    const QString page = QDir(work).filePath(QStringLiteral(u"ヴァントレルパネル一覧.html"));
    QString reason;
    std::optional<QByteArray> html;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        html = panel::siteHtml(work, &reason);
        QApplication::restoreOverrideCursor();
    }
    if (!html) {
        MessageBox::warning(owner, reason);
        return;
    }
    if (!panel::writeFileAtomically(page, *html, &reason)) {
        MessageBox::warning(
            owner, QStringLiteral(u"「%1」を書き込めませんでした。\n%2").arg(page, reason));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        MessageBox::warning(owner, QStringLiteral(u"ページをブラウザーで開けませんでした。\n%1")
                                       .arg(QDir::toNativeSeparators(page)));
    }
}

bool PanelListPage::eventFilter(QObject* watched, QEvent* event) {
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
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kiki::app
