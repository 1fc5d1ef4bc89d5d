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

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <tuple>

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

// What publishing would change in the publish folder, for the question before it.
QString CPanelTable::publishedChanges(const QString& publish, const QImage& picture) const {
    const QString tablePath =
        folders::findIgnoringCase(publish, folders::fromPath(TablePath.filename()));
    const files::ReadResult file =
        files::readRegularFile(folders::toPath(tablePath), MaxTableFileBytes);
    if (file.status == files::ReadStatus::Missing) {
        return publishDetails(nullptr, {}, *this, picture);
    }
    CPanelTable published;
    {
        // The published copy is read quietly: its questions are not the user's to answer.
        ScriptedMessageBox quiet(MessageBox::Answer::Yes, ScriptedMessageBox::Scope::Thread);
        if (file.status != files::ReadStatus::Ok ||
            !published
                 .ReadTableData(folders::toPath(tablePath),
                                std::string_view(file.bytes.constData(),
                                                 static_cast<size_t>(file.bytes.size())))
                 .isEmpty()) {
            return QStringLiteral(u"反映先のテーブルファイルが読めません");
        }
    }
    const QImage publishedPicture =
        readBmpFile(folders::findIgnoringCase(publish, cp932::toUnicode(published.BitmapName)));
    return publishDetails(&published, publishedPicture, *this, picture);
}

bool CPanelTable::WriteTable(QWidget* owner, const QImage& picture, bool pictureChanged) {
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
        QByteArray& digest;
        int64_t maxBytes;
        QString what;
        bool write = false;
    };
    // An unchanged picture is neither encoded nor compared: its file stays as it is, unless
    // it has gone.
    const bool encode = pictureChanged || !QFileInfo(bitmapPath).isFile();
    const QByteArray bmp = encode ? bmpFileBytes(picture) : QByteArray();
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
        {tablePath, QByteArrayView(text->data(), static_cast<qsizetype>(text->size())), DiskDigest,
         int64_t{MaxTableFileBytes}, QStringLiteral(u"テーブルファイル"), true},
        {bitmapPath, bmp, BitmapDiskDigest, int64_t{MaxBitmapFileBytes},
         QStringLiteral(u"ビットマップファイル"), encode},
    };
    for (Target& t : targets) {
        if (!t.write) {
            continue;
        }
        const files::ReadResult onDisk =
            files::readRegularFile(folders::toPath(t.path), t.maxBytes);
        if (onDisk.status == files::ReadStatus::Ok && onDisk.bytes == t.bytes) {
            t.write = false;
            continue;
        }
        // Only another file's content is asked about; a place that cannot be written to (a
        // folder, say) fails below and is reported.
        const bool changedOnDisk =
            !t.digest.isEmpty() &&
            (onDisk.status == files::ReadStatus::TooLarge ||
             (onDisk.status == files::ReadStatus::Ok && contentDigest(onDisk.bytes) != t.digest));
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
    DiskDigest = contentDigest(table.bytes);
    if (encode) {
        BitmapDiskDigest = contentDigest(bmp);
    }
    for (size_t i = 0; i < Buttons.size(); ++i) {
        Buttons[i].SetCode(newCodes[i], static_cast<int32_t>(i));
    }

    // The host reads from the publish folder; a new machine may not have it yet.
    const QString publish = folders::publishFolder();
    if (!MessageBox::questionWithDetails(owner, QStringLiteral(u"ヴァントレルに反映させますか？"),
                                         publishedChanges(publish, picture),
                                         QStringLiteral(u"注意"))) {
        return true;
    }
    if (!QDir().mkpath(publish)) {
        MessageBox::warning(
            owner, QStringLiteral(u"反映先のフォルダ「%1」を作成できませんでした。").arg(publish),
            caption);
        return true;
    }
    const QString tableTarget =
        folders::findIgnoringCase(publish, folders::fromPath(TablePath.filename()));
    const QString bitmapTarget = folders::findIgnoringCase(publish, bitmapName);
    // A published copy that already holds the work file's bytes is left as it is (the host
    // sees no new file time). An unchanged picture's bytes come from its work file.
    const bool tableDiffers =
        files::compareRegularFiles(TablePath, folders::toPath(tableTarget), MaxTableFileBytes) !=
        files::Compared::Same;
    const bool bitmapDiffers =
        files::compareRegularFiles(folders::toPath(bitmapPath), folders::toPath(bitmapTarget),
                                   MaxBitmapFileBytes) != files::Compared::Same;
    QByteArray bitmapBytes = bmp;
    if (bitmapDiffers && !encode) {
        const files::ReadResult r =
            files::readRegularFile(folders::toPath(bitmapPath), MaxBitmapFileBytes);
        if (r.status != files::ReadStatus::Ok) {
            MessageBox::warning(
                owner,
                QStringLiteral(u"ビットマップファイルを「%1」にコピーできませんでした。"
                               u"（反映先のファイルは前のままです）")
                    .arg(bitmapTarget),
                caption);
            return true;
        }
        bitmapBytes = r.bytes;
    }
    // The host may hold its copies open: a refused rename falls back to writing in place.
    bool published = true;
    if (tableDiffers && bitmapDiffers) {
        published = writeFilePair({tableTarget, table.bytes}, {bitmapTarget, bitmapBytes},
                                  Replace::ByRenameOrInPlace, &reason, &failed);
    } else if (tableDiffers || bitmapDiffers) {
        failed = tableDiffers ? tableTarget : bitmapTarget;
        published = writeFile({failed, tableDiffers ? table.bytes : QByteArrayView(bitmapBytes)},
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

QByteArray contentDigest(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

} // namespace kiki::panel
