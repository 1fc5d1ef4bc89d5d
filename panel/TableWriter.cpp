// Writing a CPanelTable: the canonical table file, the panel bitmap and their publishing.
#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "FileRead.h"
#include "Folders.h"
#include "MessageBox.h"
#include "PanelTexts.h"
#include "TableText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <tuple>
#include <utility>

namespace kiki::panel {
namespace {

// Text-mode output: every line end becomes CR LF on disk, whichever platform writes it. The
// text is put together with its CR LF line ends in place rather than converted afterwards, so
// a table of megabytes is not held twice.
class CrLfText {
public:
    // Bytes that `piece` takes once its line ends are CR LF.
    static size_t sizeOf(std::string_view piece) {
        size_t size = piece.size();
        for (size_t at = piece.find('\n'); at != std::string_view::npos;
             at = piece.find('\n', at + 1)) {
            ++size;
        }
        return size;
    }

    explicit CrLfText(size_t size) { text_.reserve(size); }

    CrLfText& operator<<(std::string_view piece) {
        for (size_t nl = piece.find('\n'); nl != std::string_view::npos; nl = piece.find('\n')) {
            text_.append(piece.substr(0, nl));
            text_ += "\r\n";
            piece.remove_prefix(nl + 1);
        }
        text_.append(piece);
        return *this;
    }
    CrLfText& operator<<(char c) {
        if (c == '\n') {
            text_ += '\r';
        }
        text_ += c;
        return *this;
    }

    // Bytes put in as they are, for the many short pieces of the grid; a line end among them
    // is turned into CR LF by convertFrom.
    void appendRaw(std::string_view piece) { text_.append(piece); }
    size_t size() const { return text_.size(); }
    void convertFrom(size_t from) {
        if (text_.find('\n', from) == std::string::npos) {
            return;
        }
        const std::string raw = text_.substr(from);
        text_.resize(from);
        *this << raw;
    }

    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

// A file of the publish folder, before the question about publishing: whether it holds the
// work file's bytes, and what tells whether it changed while the question was open.
struct PublishedFile {
    QString path;
    files::Holds holds; // first: the work file's bytes
    int64_t size = -1;
    QDateTime modified;

    PublishedFile(const QString& p, int64_t maxBytes, QByteArrayView work)
        : path(p), holds(files::fileHolds(folders::toPath(p), maxBytes, work)) {
        stamp();
    }
    // Compared with the work file itself, whose bytes need not be read when the two are
    // known to be the same (files::compareRegularFiles).
    PublishedFile(const QString& p, int64_t maxBytes, const QString& workPath) : path(p) {
        const files::Compared compared =
            files::compareRegularFiles(folders::toPath(workPath), folders::toPath(p), maxBytes);
        holds.status = compared == files::Compared::Unreadable ? files::ReadStatus::Unreadable
                                                               : files::ReadStatus::Ok;
        holds.first = compared == files::Compared::Same;
        stamp();
    }
    void stamp() {
        const QFileInfo info(path);
        size = info.exists() ? info.size() : -1;
        modified = info.lastModified();
    }
    // Whether it holds the work file's bytes, as read and still.
    bool holdsWork() const {
        if (holds.status != files::ReadStatus::Ok || !holds.first) {
            return false;
        }
        const QFileInfo now(path);
        return now.exists() && now.size() == size && now.lastModified() == modified;
    }
};

// Storage kept for bitmaps up to this size; a larger one is let go after use.
constexpr qsizetype KeptBitmapBytes = 64 * 1024 * 1024;

// The bytes of a bitmap file (empty when it cannot be read), read into storage kept from one
// save to the next, one for the work file and one for the published copy: a fresh buffer of
// a full-screen picture costs more to fault in than to fill. Valid until the next read into
// the same storage.
enum class KeptBitmap { Work, Published };
QByteArrayView readBitmapKept(const QString& path, KeptBitmap which) {
    thread_local QByteArray kept[2];
    QByteArray& bytes = kept[which == KeptBitmap::Work ? 0 : 1];
    if (bytes.capacity() > KeptBitmapBytes) {
        bytes = QByteArray();
    }
    return files::readRegularFile(folders::toPath(path), MaxBitmapFileBytes, bytes) ==
                   files::ReadStatus::Ok
               ? QByteArrayView(bytes)
               : QByteArrayView();
}

// The picture's BMP bytes, encoded into storage kept from one save to the next: two buffers
// in turn, since the bytes of the last save stay shared as the bitmap's known content until
// this one is written (a shared buffer is not reused but copied).
QByteArray encodeKept(const QImage& picture) {
    thread_local QByteArray kept[2];
    thread_local int turn = 0;
    turn = 1 - turn;
    QByteArray& into = kept[turn];
    if (!bmpFileBytes(picture, into) || into.capacity() > KeptBitmapBytes) {
        return std::exchange(into, QByteArray());
    }
    return into;
}

// What publishing would change in the publish folder, for the question before it: the
// published copy against the panel now, its bitmap's bytes and picture. The pictures are
// compared on their bytes where both are what this program writes; decoded otherwise.
QString publishedChanges(const CPanelTable& now, const QString& publish, const PublishedFile& table,
                         const PublishedFile& bitmap, QByteArrayView workBitmap,
                         const QImage& picture) {
    const files::ReadResult file =
        files::readRegularFile(folders::toPath(table.path), MaxTableFileBytes);
    if (file.status == files::ReadStatus::Missing) {
        return publishDetails(nullptr, now, {}, false);
    }
    CPanelTable published;
    {
        // The published copy is read quietly: its questions are not the user's to answer.
        ScriptedMessageBox quiet(MessageBox::Answer::Yes, ScriptedMessageBox::Scope::Thread);
        if (file.status != files::ReadStatus::Ok ||
            !published
                 .ReadTableData(folders::toPath(table.path),
                                std::string_view(file.bytes.constData(),
                                                 static_cast<size_t>(file.bytes.size())))
                 .isEmpty()) {
            return QStringLiteral(u"反映先のテーブルファイルが読めません");
        }
    }
    // The bitmap the published table names: mostly this panel's own, compared already.
    const QString named =
        folders::findIgnoringCase(publish, cp932::toUnicode(published.BitmapName));
    if (named == bitmap.path && bitmap.holds.first) {
        return publishDetails(&published, now, PixelDiff{std::vector<int>{}, {}}, false);
    }
    const QByteArrayView publishedBytes = readBitmapKept(named, KeptBitmap::Published);
    if (const auto pixels = compareBmpBytes(now, publishedBytes, workBitmap)) {
        return publishDetails(&published, now, *pixels, false);
    }
    const QImage publishedPicture = readBmpData(publishedBytes);
    return publishDetails(&published, now, comparePictures(now, publishedPicture, picture),
                          publishedPicture.isNull() != picture.isNull());
}

} // namespace

QString tooManyExternalProgramsText() {
    return QStringLiteral(u"外部プログラムの実行は１つのパネルに%1個までです。保存できません。")
        .arg(MaxExternalPrograms);
}

int CPanelTable::ExternalProgramCount() const {
    int n = 0;
    for (const auto& b : Buttons) {
        n += b.Code[0] == 'R' ? 1 : 0;
    }
    return n;
}

std::optional<std::string> CPanelTable::TableText(std::vector<CellCode>* newCodes) const {
    if (Columns <= 0 || Rows <= 0 ||
        Buttons.size() != static_cast<size_t>(Columns) * static_cast<size_t>(Rows) ||
        ExternalProgramCount() > MaxExternalPrograms) {
        return std::nullopt;
    }
    const auto& ports = portNames();
    auto portOf = [&](const CButtonInfo& b) -> const std::string& {
        return ports[b.SendPort >= 0 && b.SendPort < 4 ? static_cast<size_t>(b.SendPort) : 0];
    };

    // The size of it all, reserved at once: a table can hold megabytes, and growing the text
    // by doubling would hold it twice over for a while. Cells other than learned-remote and
    // external-program ones write their code only; a key's lines are counted for every cell
    // that has it, which only hand-edited files have twice.
    constexpr size_t CrLf = 2;
    constexpr size_t Lead = 7;
    size_t size = CrLfText::sizeOf(BitmapName) + CrLf + 64 + Buttons.size() * 4 +
                  static_cast<size_t>(Rows) * CrLf + CrLf + buffaloTag().size() + CrLf +
                  endTag().size() + 2 * CrLf + externalTag().size() + CrLf + endTag().size() +
                  CrLf + CrLfText::sizeOf(OtherRemoconData);
    for (const auto& b : Buttons) {
        if (b.isLearnedRemote()) {
            const int count = std::clamp(b.CodeCount, 0, MaxCodes);
            size += (Lead + CrLf) * static_cast<size_t>(count + 2) + CrLf + 1 +
                    CrLfText::sizeOf(b.Memo) + 8 + portOf(b).size();
            for (int i = 0; i < count; ++i) {
                size += CrLfText::sizeOf(b.Texts[static_cast<size_t>(i)]);
            }
        } else if (b.Code[0] == 'R') {
            size += 2 + CrLfText::sizeOf(b.GetGaibuCommand()) + CrLf;
        }
    }
    CrLfText s(size);
    s << BitmapName << '\n';
    char sizeLine[64];
    std::snprintf(sizeLine, sizeof sizeLine, "%d,%d,%d,%d\n", ButtonWidth, ButtonHeight, Columns,
                  Rows);
    s << std::string_view(sizeLine);

    // Fresh key letters for the external-program cells, in row-major order.
    auto codeOf = [](const CButtonInfo& b, size_t& nextKey) {
        CellCode code = b.Code;
        if (code[0] == 'R') {
            code[1] = RemoconKeyAlphabet[nextKey++];
        }
        return code;
    };
    if (newCodes) {
        newCodes->clear();
        newCodes->reserve(Buttons.size());
    }
    size_t nextKey = 0;
    const auto columns = static_cast<size_t>(Columns);
    for (size_t row = 0; row < Buttons.size(); row += columns) {
        const size_t rowStart = s.size();
        for (size_t i = row; i < row + columns; ++i) {
            const CellCode code = codeOf(Buttons[i], nextKey);
            if (newCodes) {
                newCodes->push_back(code);
            }
            s.appendRaw(std::string_view(code.data(), code.size()));
        }
        s.convertFrom(rowStart);
        s << '\n';
    }

    s << '\n' << buffaloTag() << '\n';
    // Reading gives a key's lines to the first cell with that key; the others sharing it
    // (hand-edited files) hold nothing, and lines written for them would move onto it.
    std::bitset<65536> keyWritten;
    for (const auto& b : Buttons) {
        if (!b.isLearnedRemote()) {
            continue;
        }
        const size_t key =
            static_cast<unsigned char>(b.Code[0]) * 256u + static_cast<unsigned char>(b.Code[1]);
        if (keyWritten[key]) {
            continue;
        }
        keyWritten[key] = true;
        // The value begins after the line's first "=": a key ending in "=" needs no other.
        const char leadBytes[] = {' ', ' ', ' ', ' ', b.Code[0], b.Code[1], '='};
        const std::string_view lead(leadBytes, b.Code[1] != '=' ? Lead : Lead - 1);
        s << lead << '\'' << b.Memo << '\n';
        s << lead << "SendPort" << portOf(b) << '\n';
        const int count = std::clamp(b.CodeCount, 0, MaxCodes);
        for (int i = 0; i < count; ++i) {
            s << lead << b.Texts[static_cast<size_t>(i)] << '\n';
        }
        s << '\n';
    }
    s << endTag() << "\n\n" << externalTag() << '\n';
    nextKey = 0;
    for (const auto& b : Buttons) {
        if (b.Code[0] == 'R') {
            s << codeOf(b, nextKey)[1] << '=' << b.GetGaibuCommand() << '\n';
        }
    }
    s << endTag() << '\n' << OtherRemoconData;
    return s.take();
}

bool CPanelTable::WriteTable(QWidget* owner, const QImage& picture, bool pictureChanged,
                             const std::function<void()>& afterWrite) {
    const QString caption = QStringLiteral(u"警告");
    const QString tablePath = folders::fromPath(TablePath);
    if (ExternalProgramCount() > MaxExternalPrograms) {
        MessageBox::warning(owner, tooManyExternalProgramsText(), caption);
        return false;
    }
    std::vector<CellCode> newCodes;
    const std::optional<std::string> text = TableText(&newCodes);
    if (!text) {
        MessageBox::warning(
            owner,
            QStringLiteral(
                u"パネルの升目が壊れているため、テーブルファイル「%1」を書き込めません。")
                .arg(tablePath),
            caption);
        return false;
    }

    const QString bitmapName = cp932::toUnicode(BitmapName);
    const QString work = folders::workFolder();
    if (!isPlainFileName(BitmapName)) {
        MessageBox::warning(
            owner,
            QStringLiteral(u"ビットマップファイル名「%1」が正しくないため保存できません。")
                .arg(bitmapName),
            caption);
        return false;
    }
    // A file that differs only in letter case is the same file on Windows: it is replaced,
    // not joined by a second one.
    const QString bitmapPath = folders::findIgnoringCase(work, bitmapName);
    // Only a file whose bytes change is written: a command changes the table file alone, a
    // label the bitmap alone. What is on disk now tells whether the bytes change, and whether
    // another program (or another copy of this one) has written the file since it was read:
    // its work is not overwritten without a question.
    struct Target {
        QString path;
        QByteArrayView bytes;
        const std::optional<QByteArray>& before; // as read or last written
        int64_t maxBytes;
        QString what;
        bool write = false;
    };
    // An unchanged picture is neither encoded nor compared: its file stays as it is, unless
    // it has gone.
    const bool encode = pictureChanged || !QFileInfo(bitmapPath).isFile();
    const QByteArray bmp = encode ? encodeKept(picture) : QByteArray();
    if (encode && bmp.isEmpty()) {
        MessageBox::warning(
            owner,
            QStringLiteral(u"ビットマップファイル「%"
                           u"1」を保存できませんでした。（どちらのファイルも前のままです）")
                .arg(bitmapPath),
            caption);
        return false;
    }
    Target targets[] = {
        {tablePath, QByteArrayView(text->data(), static_cast<qsizetype>(text->size())), DiskBytes,
         int64_t{MaxTableFileBytes}, QStringLiteral(u"テーブルファイル"), true},
        {bitmapPath, bmp, BitmapDiskBytes, int64_t{MaxBitmapFileBytes},
         QStringLiteral(u"ビットマップファイル"), encode},
    };
    for (Target& t : targets) {
        if (!t.write) {
            continue;
        }
        const files::Holds onDisk =
            files::fileHolds(folders::toPath(t.path), t.maxBytes, t.bytes,
                             t.before ? QByteArrayView(*t.before) : QByteArrayView());
        if (onDisk.status == files::ReadStatus::Ok && onDisk.first) {
            t.write = false;
            continue;
        }
        // Only another file's content is asked about; a place that cannot be written to (a
        // folder, say) fails below and is reported.
        const bool changedOnDisk =
            t.before && (onDisk.status == files::ReadStatus::TooLarge ||
                         (onDisk.status == files::ReadStatus::Ok && !onDisk.second));
        if (changedOnDisk &&
            !MessageBox::question(owner,
                                  QStringLiteral(u"%1「%2」は、このパネルを開いた後に"
                                                 u"ほかのプログラムで書き換えられています。\n"
                                                 u"上書きして良いですか？")
                                      .arg(t.what, t.path),
                                  QStringLiteral(u"注意"))) {
            return false;
        }
    }
    const Target& table = targets[0];
    const Target& bitmap = targets[1];
    QString reason;
    QString failed;
    // Both files or neither: a bitmap without its table file (or the other way round) would
    // be a panel that no longer matches itself.
    bool written = QDir().mkpath(work);
    if (written && bitmap.write && table.write) {
        written = writeFilePair({bitmapPath, bmp}, {tablePath, table.bytes}, Replace::ByRename,
                                &reason, &failed);
    } else if (written && (bitmap.write || table.write)) {
        const Target& one = bitmap.write ? bitmap : table;
        written = writeFile({one.path, one.bytes}, Replace::ByRename, &reason);
        failed = one.path;
    }
    if (!written) {
        const QString what =
            failed == tablePath
                ? QStringLiteral(u"テーブルファイル「%1」を書き込めませんでした。").arg(tablePath)
                : QStringLiteral(u"ビットマップファイル「%1」を保存できませんでした。")
                      .arg(bitmapPath);
        MessageBox::warning(
            owner, withReason(what + QStringLiteral(u"（どちらのファイルも前のままです）"), reason),
            caption);
        return false;
    }
    DiskBytes = table.bytes.toByteArray();
    if (encode) {
        BitmapDiskBytes = bmp;
    }
    for (size_t i = 0; i < Buttons.size(); ++i) {
        Buttons[i].SetCode(newCodes[i], static_cast<int32_t>(i));
    }
    if (afterWrite) {
        afterWrite();
    }

    // The published copies are read once: for the question's details and for leaving alone a
    // copy that already holds the work file's bytes (the host then sees no new file time).
    // An unchanged picture's bytes come from its work file.
    const QString publish = folders::publishFolder();
    const PublishedFile publishedTable(
        folders::findIgnoringCase(publish, folders::fromPath(TablePath.filename())),
        MaxTableFileBytes, table.bytes);
    const QString bitmapTarget = folders::findIgnoringCase(publish, bitmapName);
    const PublishedFile publishedBitmap =
        encode ? PublishedFile(bitmapTarget, MaxBitmapFileBytes, QByteArrayView(bmp))
               : PublishedFile(bitmapTarget, MaxBitmapFileBytes, bitmapPath);
    // The work bitmap's bytes, read only where they are not known to be the published ones.
    QByteArrayView bitmapBytes = bmp;
    const auto readWorkBitmap = [&] {
        if (!encode && bitmapBytes.isEmpty()) {
            bitmapBytes = readBitmapKept(bitmapPath, KeptBitmap::Work);
        }
    };
    if (!publishedBitmap.holds.first) {
        readWorkBitmap();
    }
    // The host reads from the publish folder; a new machine may not have it yet.
    if (!MessageBox::questionWithDetails(
            owner, QStringLiteral(u"ヴァントレルに反映させますか？"),
            publishedChanges(*this, publish, publishedTable, publishedBitmap, bitmapBytes, picture),
            QStringLiteral(u"注意"))) {
        return true;
    }
    if (!QDir().mkpath(publish)) {
        MessageBox::warning(
            owner, QStringLiteral(u"反映先のフォルダー「%1」を作成できませんでした。").arg(publish),
            caption);
        return true;
    }
    const QString& tableTarget = publishedTable.path;
    const bool tableDiffers = !publishedTable.holdsWork();
    const bool bitmapDiffers = !publishedBitmap.holdsWork();
    if (bitmapDiffers) {
        readWorkBitmap();
    }
    if (bitmapDiffers && bitmapBytes.isEmpty()) {
        MessageBox::warning(owner,
                            QStringLiteral(u"ビットマップファイルを「%1」にコピーできませんでした。"
                                           u"（反映先のファイルは前のままです）")
                                .arg(bitmapTarget),
                            caption);
        return true;
    }
    // The host may hold its copies open: a refused rename falls back to writing in place.
    bool published = true;
    if (tableDiffers && bitmapDiffers) {
        published = writeFilePair({tableTarget, table.bytes}, {bitmapTarget, bitmapBytes},
                                  Replace::ByRenameOrInPlace, &reason, &failed);
    } else if (tableDiffers || bitmapDiffers) {
        failed = tableDiffers ? tableTarget : bitmapTarget;
        published = writeFile({failed, tableDiffers ? table.bytes : bitmapBytes},
                              Replace::ByRenameOrInPlace, &reason);
    }
    if (!published) {
        const QString what =
            failed == bitmapTarget
                ? QStringLiteral(u"ビットマップファイルを「%1」にコピーできませんでした。")
                      .arg(bitmapTarget)
                : QStringLiteral(u"テーブルファイルを「%1」にコピーできませんでした。")
                      .arg(tableTarget);
        MessageBox::warning(
            owner, withReason(what + QStringLiteral(u"（反映先のファイルは前のままです）"), reason),
            caption);
    }
    return true;
}

} // namespace kiki::panel
