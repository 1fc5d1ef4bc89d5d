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
#include <QFileInfo>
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
    ui->FileListBox->setIconSize(QSize(ProblemMarkSide, ProblemMarkSide));
    connect(ui->FileListBox, &QListWidget::itemSelectionChanged, this,
            &PanelListPage::FileListBoxChange);
    connect(ui->OpenButton, &QPushButton::clicked, this, &PanelListPage::OpenButtonClick);
    // Enter in the list, or a double click on a panel, opens it, as "開く" does.
    ui->FileListBox->installEventFilter(this);
    connect(ui->FileListBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->isSelected()) {
            OpenButtonClick();
        }
    });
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
            // Room for a problem mark from the start: the names do not move when the check
            // marks some of them.
            ui->FileListBox->addItem(new QListWidgetItem(noMarkIcon(), name));
        }
    }
    problemMarker_->start(work.path(), TOptionMdl::GetPublishFolder(window()));
    ui->FileListBox->setCurrentRow(-1);
    ui->FileListBox->clearSelection();
    // The preview follows the selection, now none.
    FileListBoxChange();
}

void PanelListPage::select(const QString& fileName) {
    for (int row = 0; row < ui->FileListBox->count(); ++row) {
        if (ui->FileListBox->item(row)->text() == fileName) {
            ui->FileListBox->setCurrentRow(row);
            break;
        }
    }
}

// The preview: the bitmap named on the first line of the selected table file, or why there
// is none to show. 開く is there for a selected panel only.
void PanelListPage::FileListBoxChange() {
    const QList<QListWidgetItem*> selected = ui->FileListBox->selectedItems();
    ui->OpenButton->setEnabled(!selected.isEmpty());
    if (selected.isEmpty()) {
        ui->Preview->setReason(QStringLiteral(u"パネルを選ぶと、ここに絵が出ます"));
        return;
    }
    const QString work = TOptionMdl::GetWorkFolder(window());
    const std::optional<std::string> line =
        bitmapNameOfTable(QDir(work).filePath(selected.front()->text()));
    if (!line) {
        ui->Preview->setReason(QStringLiteral(u"テーブルファイルが読めません"));
        return;
    }
    if (line->empty()) {
        ui->Preview->setReason(QStringLiteral(u"テーブルファイルにビットマップ名がありません"));
        return;
    }
    const std::string& name = *line;
    const QString nameText = cp932::toUnicode(name);
    // Outside input: only a file beside the table file may be shown.
    if (!panel::isPlainFileName(name)) {
        ui->Preview->setReason(
            QStringLiteral(u"ビットマップ名「%1」はフォルダーの外を指しています").arg(nameText));
        return;
    }
    const QString path = folders::findIgnoringCase(work, nameText);
    if (!QFileInfo::exists(path)) {
        ui->Preview->setReason(QStringLiteral(u"ビットマップがありません（%1）").arg(nameText));
        return;
    }
    const QImage picture = panel::readBmpFile(path);
    if (picture.isNull()) {
        ui->Preview->setReason(QStringLiteral(u"ビットマップが読めません（%1）").arg(nameText));
        return;
    }
    ui->Preview->setPicture(picture);
}

void PanelListPage::OpenButtonClick() {
    const QList<QListWidgetItem*> selected = ui->FileListBox->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const std::optional<char> identifier = identifierOfFileName(selected.front()->text());
    if (!identifier) {
        // No single-byte identifier names this file: 機器操作<id>.tbl cannot be it.
        MessageBox::warning(window(), noSuchFileText(selected.front()->text()));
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
