/*
 * Brings a panel from elsewhere into the work folder in two steps. The constructor settles the
 * source and target paths, ask() puts the questions and writes nothing, and copy() writes both
 * files and redirects the table. copy() does not check whether ask() was called or what it
 * answered, so the caller must call them in that order and stop on false.
 */
#include "OpenByPath.h"

#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "FileRead.h"
#include "Folders.h"
#include "MessageBox.h"
#include "PanelFiles.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace kiki::app {
namespace {

// The largest bitmap a panel may have, as a file (24-bit pixels, headers).
using kiki::panel::MaxBitmapFileBytes;

QString withReason(QString text, const QString& reason) {
    if (!reason.isEmpty()) {
        text += u'\n' + reason;
    }
    return text;
}

} // namespace

// Only the direct parent counts: a file in a subfolder of the folder gives false. A path that
// cannot be examined, such as a missing folder, sets error instead of throwing and also gives
// false.
bool isDirectlyIn(const QString& filePath, const QString& folder) {
    std::error_code error;
    const std::filesystem::path parent =
        folders::toPath(QFileInfo(filePath).absoluteFilePath()).parent_path();
    const bool same = std::filesystem::equivalent(parent, folders::toPath(folder), error);
    return same && !error;
}

QString notAPanelFileText(const QString& fileName) {
    return QStringLiteral(u"「%1」はパネルのテーブルファイルではありません。\n"
                          u"テーブルファイルの名前は「機器操作」と英数字1文字と「.tbl」です"
                          u"（機器操作A.tbl など）。")
        .arg(fileName);
}

// The source bitmap's path is taken while the table still names its old place; copy() changes that
// later.
PanelCopy::PanelCopy(const kiki::panel::CPanelTable& table, const QString& sourceTablePath,
                     const QString& workFolder)
    : sourceTable_(sourceTablePath), sourceBitmap_(folders::fromPath(table.GetBitmapPath())),
      bitmapName_(cp932::toUnicode(table.BitmapName)), workFolder_(workFolder) {
    // Spelt as the work folder spells them: on Windows these are the same files, and the
    // host must not find two panels that differ only in letter case.
    targetTable_ = folders::findIgnoringCase(workFolder, QFileInfo(sourceTablePath).fileName());
    targetBitmap_ = folders::findIgnoringCase(workFolder, bitmapName_);
}

bool PanelCopy::ask(QWidget* owner) const {
    const QString tableName = QFileInfo(sourceTable_).fileName();
    if (!MessageBox::question(
            owner, QStringLiteral(u"「%1」は作業フォルダーの外にあります。\n"
                                  u"パネルは作業フォルダー（%2）に保存されるので、"
                                  u"テーブルファイルとビットマップ「%3」を作業フォルダーに"
                                  u"コピーしてから開きます。\nコピーしますか？")
                       .arg(QDir::toNativeSeparators(sourceTable_),
                            QDir::toNativeSeparators(workFolder_), bitmapName_))) {
        return false;
    }

    const QFileInfo table(targetTable_);
    // exists() follows a link and is false when its target is gone, but the name is still taken,
    // so isSymLink() is tested too.
    const bool replacesTable = table.exists() || table.isSymLink();
    bool replacesBitmap = false;
    const QFileInfo bitmap(targetBitmap_);
    QStringList sharing;
    if (bitmap.exists() || bitmap.isSymLink()) {
        const files::ReadResult theirs =
            files::readRegularFile(folders::toPath(targetBitmap_), MaxBitmapFileBytes);
        const files::ReadResult ours =
            files::readRegularFile(folders::toPath(sourceBitmap_), MaxBitmapFileBytes);
        // Only two complete reads with equal bytes count as the same picture. If either file
        // cannot be read, it counts as a replacement, so the user is asked.
        replacesBitmap = theirs.status != files::ReadStatus::Ok ||
                         ours.status != files::ReadStatus::Ok || theirs.bytes != ours.bytes;
        // Other panels on that picture: a label written on one shows on the others, and a
        // picture replaced changes for them too.
        sharing = tablesNamingBitmap(workFolder_, bitmapName_);
        // The table about to be overwritten may name this bitmap itself, and it is not one of the
        // other panels.
        sharing.removeIf([&table](const QString& name) {
            return name.compare(table.fileName(), Qt::CaseInsensitive) == 0;
        });
    }
    // With both names free, sharing is still empty and no second question is asked.
    if (!replacesTable && !replacesBitmap) {
        // The same picture is there already and becomes this panel's too, as 作成 asks.
        return sharing.isEmpty() ||
               MessageBox::question(
                   owner, QStringLiteral(u"ビットマップファイル「%1」は%2でも使われています。"
                                         u"このパネルで文字を書くと、そちらのパネルの絵も"
                                         u"変わります。このビットマップで開いて良いですか？")
                              .arg(bitmap.fileName(), sharing.join(u'、')));
    }
    QString text;
    if (replacesTable) {
        text = QStringLiteral(u"作業フォルダーにはすでにパネル「%1」があります。")
                   .arg(table.fileName());
        if (replacesBitmap) {
            text +=
                QStringLiteral(u"\nビットマップ「%1」も置き換わります。").arg(bitmap.fileName());
        }
    } else {
        text = QStringLiteral(u"作業フォルダーにはすでにビットマップ「%1」があります。")
                   .arg(bitmap.fileName());
    }
    // This can apply without a bitmap replacement: if 機器操作A.tbl exists, the pictures are equal and
    // 機器操作B.tbl names the bitmap too, the text warns of panel A and then lists B.
    if (!sharing.isEmpty()) {
        text +=
            QStringLiteral(u"\nこのビットマップは%1でも使われています。").arg(sharing.join(u'、'));
    }
    text += QStringLiteral(u"\nコピーするパネルで置き換えますか？");
    return MessageBox::question(owner, text);
}

// Both sources are read before anything is written, so an unreadable one leaves the work folder
// untouched. They are read afresh, not kept from ask().
bool PanelCopy::copy(QWidget* owner, kiki::panel::CPanelTable& table) const {
    const QString failedText =
        QStringLiteral(u"パネルを作業フォルダーにコピーできませんでした。"
                       u"（作業フォルダーのファイルは前のままです）\n「%1」");
    const files::ReadResult tableBytes =
        files::readRegularFile(folders::toPath(sourceTable_), kiki::panel::MaxTableFileBytes);
    if (tableBytes.status != files::ReadStatus::Ok) {
        MessageBox::warning(owner, failedText.arg(QDir::toNativeSeparators(sourceTable_)));
        return false;
    }
    const files::ReadResult bitmapBytes =
        files::readRegularFile(folders::toPath(sourceBitmap_), MaxBitmapFileBytes);
    if (bitmapBytes.status != files::ReadStatus::Ok) {
        MessageBox::warning(owner, failedText.arg(QDir::toNativeSeparators(sourceBitmap_)));
        return false;
    }
    QString reason;
    QString failed;
    // The pair is written only once the folder exists. If mkpath() fails, failed stays empty and
    // the message names the work folder instead of a file.
    if (!QDir().mkpath(workFolder_) ||
        !kiki::panel::writeFilePair({targetBitmap_, bitmapBytes.bytes},
                                    {targetTable_, tableBytes.bytes},
                                    kiki::panel::Replace::ByRename, &reason, &failed)) {
        MessageBox::warning(owner, withReason(failedText.arg(QDir::toNativeSeparators(
                                                  failed.isEmpty() ? workFolder_ : failed)),
                                              reason));
        return false;
    }
    // Reached only after both files are written; on every earlier return the table still names its
    // source.
    table.Folder = folders::toPath(workFolder_);
    table.TablePath = folders::toPath(targetTable_);
    return true;
}

} // namespace kiki::app
