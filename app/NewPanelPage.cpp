#include "NewPanelPage.h"

#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "Folders.h"
#include "GridPicture.h"
#include "MessageBox.h"
#include "NewPanel.h"
#include "NumberText.h"
#include "OptionModule.h"
#include "PanelFiles.h"
#include "ui_NewPanelPage.h"

#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace kiki::app {
namespace {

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

NewPanelPage::NewPanelPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::NewPanelPage>()) {
    ui->setupUi(this);
    connect(ui->OK_Button, &QPushButton::clicked, this, &NewPanelPage::OK_ButtonClick);
    ui->FileName->installEventFilter(this);
    // The entries of a new panel are names and numbers: the input method starts closed,
    // and only the bitmap name may be switched to Japanese input.
    for (QLineEdit* edit :
         {ui->FileName, ui->YokoSuu, ui->TateSuu, ui->ButtonWidth, ui->ButtonHeight}) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    ui->BmpFileName->setInputMethodHints(Qt::ImhPreferLatin);
}

NewPanelPage::~NewPanelPage() = default;

QList<QWidget*> NewPanelPage::tabStops() const {
    return {ui->FileName,    ui->BmpFileName,  ui->YokoSuu,  ui->TateSuu,
            ui->ButtonWidth, ui->ButtonHeight, ui->OK_Button};
}

bool NewPanelPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->FileName && event->type() == QEvent::FocusOut) {
        // Leaving the edit for another control, not switching to another window.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            FileNameExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NewPanelPage::FileNameExit() {
    QWidget* const owner = window();
    // Typed with Japanese input on, "Ｃ" is the identifier C: shown as it counts.
    const QString id = kiki::foldedWidth(ui->FileName->text());
    if (id != ui->FileName->text()) {
        ui->FileName->setText(id);
    }
    if (id.isEmpty()) {
        kiki::MessageBox::warning(owner, QStringLiteral(u"識別子が未入力"));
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
void NewPanelPage::OK_ButtonClick() {
    using kiki::MessageBox;
    QWidget* const owner = window();
    const QString idText = kiki::foldedWidth(ui->FileName->text());
    if (idText.size() != 1 || !kiki::app::isIdentifierChar(idText.front())) {
        MessageBox::warning(
            owner, QStringLiteral(u"ファイル識別子が不正です\n") +
                       (idText.isEmpty()
                            ? QStringLiteral(u"識別子（機器操作?.tbl の ?）を入れてください。")
                            : QStringLiteral(u"「機器操作%1.tbl」は作れません。"
                                             u"識別子は半角の英字か数字１文字です。")
                                  .arg(idText)));
        return;
    }
    const char identifier = static_cast<char>(idText.front().unicode());

    // "a" and "A" name the same panel for the host, which runs on Windows.
    const QString work = TOptionMdl::GetWorkFolder(owner);
    const QString tableName = kiki::app::tableFileName(identifier);
    const QString existingTable = kiki::folders::findIgnoringCase(work, tableName);
    if (QFileInfo::exists(existingTable)) {
        MessageBox::warning(owner, QStringLiteral(u"すでにファイルがあります\n「%1」")
                                       .arg(QFileInfo(existingTable).fileName()));
        return;
    }
    const QString tablePath = QDir(work).filePath(tableName);

    bool encodable = true;
    std::string bitmapName = kiki::cp932::fromUnicode(ui->BmpFileName->text(), &encodable);
    if (!encodable) {
        MessageBox::warning(
            owner, QStringLiteral(u"ビットマップファイル名に、テーブルファイルに書けない文字"
                                  u"（シフトJISにない文字）があります。"));
        return;
    }
    bitmapName = kiki::app::withBitmapExtension(bitmapName);
    QString bitmapText = kiki::cp932::toUnicode(bitmapName);
    ui->BmpFileName->setText(bitmapText);
    if (!kiki::panel::isPlainFileName(bitmapName)) {
        MessageBox::warning(owner, QStringLiteral(u"ビットマップファイル名「%1」は使えません。"
                                                  u"フォルダーを含まないファイル名にしてください。")
                                       .arg(bitmapText));
        return;
    }
    if (bitmapName.size() > kiki::app::MaxBitmapNameBytes) {
        // The limit as the user types the name: before the extension, which is added.
        const size_t typed = kiki::app::MaxBitmapNameBytes - std::string_view(".bmp").size();
        MessageBox::warning(owner, QStringLiteral(u"ビットマップファイル名が長すぎます。"
                                                  u"「.bmp」の前が%1バイト（全角%2文字）までです。")
                                       .arg(typed)
                                       .arg(typed / 2));
        return;
    }
    // A table file saved as a picture would be lost, this panel's own among them.
    if (bitmapText.endsWith(QStringLiteral(".tbl"), Qt::CaseInsensitive)) {
        MessageBox::warning(owner, QStringLiteral(u"ビットマップファイル名「%1」は使えません。"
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
            MessageBox::warning(owner,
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
        MessageBox::warning(owner, QStringLiteral(u"ボタンサイズが不正です"));
        return;
    }
    // Limits of the table file and of the bitmap check, which the host shares: a panel
    // beyond them could never be opened again.
    if (columns > kiki::app::MaxColumns) {
        MessageBox::warning(owner, QStringLiteral(u"横の数は%1までです。"
                                                  u"それより多いとテーブルファイルに書けません。")
                                       .arg(kiki::app::MaxColumns));
        return;
    }
    if (columns * rows > kiki::panel::MaxCells) {
        MessageBox::warning(owner, QStringLiteral(u"ボタンの数（横の数×縦の数）は%1個までです。")
                                       .arg(kiki::panel::MaxCells));
        return;
    }
    const qint64 pictureWidth = columns * width;
    const qint64 pictureHeight = rows * height;
    if (pictureWidth > kiki::panel::MaxBitmapSide || pictureHeight > kiki::panel::MaxBitmapSide ||
        pictureWidth * pictureHeight * 4 > kiki::panel::MaxBitmapBytes) {
        MessageBox::warning(owner, QStringLiteral(u"ビットマップが大きすぎます（%1×%2ピクセル）。"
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
            MessageBox::warning(owner, kiki::panel::bitmapUnreadableText() + u'\n' +
                                           QStringLiteral(u"「%1」").arg(bitmapText));
            return;
        }
        if (!kiki::panel::pictureFitsGrid(existing.width(), existing.height(), width, height,
                                          columns, rows)) {
            MessageBox::warning(
                owner, kiki::panel::bitmapSizeText() + u'\n' +
                           QStringLiteral(u"「%1」は%2×%3ピクセルですが、升目は%4×%5ピクセルです。")
                               .arg(bitmapText)
                               .arg(existing.width())
                               .arg(existing.height())
                               .arg(pictureWidth)
                               .arg(pictureHeight));
            return;
        }
        MessageBox::info(owner, QStringLiteral(u"ＢＭＰファイルはすでにあるので作りません"));
        // Two panels on one picture: a label written on one shows on the other.
        const QStringList sharing = kiki::app::tablesNamingBitmap(work, bitmapText);
        if (!sharing.isEmpty() &&
            !MessageBox::question(
                owner, QStringLiteral(u"ビットマップファイル「%1」は%2でも使われています。"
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
        ui->Image->setPicture(grid);
        if (!MessageBox::question(owner, QStringLiteral(u"これで作成しても良いですか?"))) {
            return;
        }
        bmp = kiki::panel::bmpFileBytes(grid);
        if (bmp.isEmpty()) {
            MessageBox::warning(owner, QStringLiteral(u"ＢＭＰファイルが作れません"));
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
        MessageBox::warning(owner, QStringLiteral(u"ＢＭＰファイルが作れません"));
        return;
    }
    if (!written) {
        QString text =
            QStringLiteral(u"テーブルファイル「%1」を書き込めませんでした。").arg(tablePath);
        if (!reason.isEmpty()) {
            text += u'\n' + reason;
        }
        MessageBox::warning(owner, text);
        return;
    }

    emit created(identifier);
    // The numbers stay, a fair start for the next panel; the grid was this one's.
    ui->FileName->clear();
    ui->BmpFileName->clear();
    proposedBitmapName_.clear();
    ui->CanChange->hide();
    ui->Image->setReason({});
}

} // namespace kiki::app
