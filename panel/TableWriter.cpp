// Writing a CPanelTable: the canonical table file, the panel bitmap and their publishing.
#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "FileRead.h"
#include "Folders.h"
#include "MessageBox.h"
#include "PanelTexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <algorithm>
#include <bitset>
#include <cstdio>

namespace kiki::panel {
namespace {

// Text-mode output: every line end becomes CR LF on disk, whichever platform writes it.
std::string withCrLf(const std::string& text) {
    size_t lines = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ++lines;
    }
    std::string out;
    out.reserve(text.size() + lines);
    // A line at a time: a table text is megabytes at most, but of short lines.
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos) {
            out.append(text, at);
            break;
        }
        out.append(text, at, nl - at);
        out += "\r\n";
        at = nl + 1;
    }
    return out;
}

QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

QByteArray digestOf(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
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
    std::vector<CellCode> codes;
    codes.reserve(Buttons.size());

    // Room for it all at once: a table can hold megabytes, and growing the text by doubling
    // would hold it twice over for a while.
    size_t room = BitmapName.size() + OtherRemoconData.size() + 256 + Buttons.size() * 4 +
                  static_cast<size_t>(Rows);
    for (const auto& b : Buttons) {
        room += b.Memo.size() + 64;
        for (const auto& t : b.Texts) {
            room += t.size() + 8;
        }
    }
    std::string s;
    s.reserve(room);
    s += BitmapName;
    s += '\n';
    char size[64];
    std::snprintf(size, sizeof size, "%d,%d,%d,%d\n", ButtonWidth, ButtonHeight, Columns, Rows);
    s += size;

    // Fresh key letters for the external-program cells, in row-major order.
    size_t nextKey = 0;
    for (size_t i = 0; i < Buttons.size(); ++i) {
        CellCode code = Buttons[i].Code;
        if (code[0] == 'R') {
            code[1] = RemoconKeyAlphabet[nextKey++];
        }
        codes.push_back(code);
        s.append(code.data(), code.size());
        if ((i + 1) % static_cast<size_t>(Columns) == 0) {
            s += '\n';
        }
    }

    s += '\n';
    s += buffaloTag();
    s += '\n';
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
        const std::string_view lead(leadBytes, b.Code[1] != '=' ? 7 : 6);
        s += lead;
        s += '\'';
        s += b.Memo;
        s += '\n';
        const auto& ports = portNames();
        const size_t port = b.SendPort >= 0 && b.SendPort < 4 ? static_cast<size_t>(b.SendPort) : 0;
        s += lead;
        s += "SendPort";
        s += ports[port];
        s += '\n';
        const int count = std::clamp(b.CodeCount, 0, MaxCodes);
        for (int i = 0; i < count; ++i) {
            s += lead;
            s += b.Texts[static_cast<size_t>(i)];
            s += '\n';
        }
        s += '\n';
    }
    s += endTag() + "\n\n" + externalTag() + '\n';
    for (size_t i = 0; i < Buttons.size(); ++i) {
        if (codes[i][0] == 'R') {
            s += codes[i][1];
            s += '=';
            s += Buttons[i].GetGaibuCommand();
            s += '\n';
        }
    }
    s += endTag() + '\n';
    s += OtherRemoconData;

    if (newCodes) {
        *newCodes = std::move(codes);
    }
    return withCrLf(s);
}

bool CPanelTable::WriteTable(QWidget* owner, const QImage& picture) {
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
    // Another program (or another copy of this one) may have written the table file since it
    // was read: its work is not overwritten without a question.
    if (!DiskDigest.isEmpty()) {
        const files::ReadResult onDisk = files::readRegularFile(TablePath, MaxTableFileBytes);
        // Only another file's content is asked about; a place that cannot be written to (a
        // folder, say) fails below and is reported.
        const bool changed =
            onDisk.status == files::ReadStatus::TooLarge ||
            (onDisk.status == files::ReadStatus::Ok && digestOf(onDisk.bytes) != DiskDigest);
        if (changed &&
            !MessageBox::question(owner,
                                  QStringLiteral(u"テーブルファイル「%1」は、このパネルを開いた後に"
                                                 u"ほかのプログラムで書き換えられています。\n"
                                                 u"上書きして良いですか？")
                                      .arg(tablePath),
                                  QStringLiteral(u"注意"))) {
            return false;
        }
    }

    // A file that differs only in letter case is the same file on Windows: it is replaced,
    // not joined by a second one.
    const QString bitmapPath = folders::findIgnoringCase(work, bitmapName);
    const QByteArray bmp = bmpFileBytes(picture);
    QString reason;
    QString failed;
    // Both files or neither: a bitmap without its table file (or the other way round) would
    // be a panel that no longer matches itself.
    if (bmp.isEmpty() || !QDir().mkpath(work) ||
        !writeFilePair({bitmapPath, bmp}, {tablePath, *text}, Replace::ByRename, &reason,
                       &failed)) {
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
    DiskDigest = digestOf(QByteArray::fromStdString(*text));
    for (size_t i = 0; i < Buttons.size(); ++i) {
        Buttons[i].SetCode(newCodes[i], static_cast<int32_t>(i));
    }

    if (!MessageBox::question(owner, QStringLiteral(u"ヴァントレルに反映させますか？"),
                              QStringLiteral(u"注意"))) {
        return true;
    }
    // The host reads from the publish folder; a new machine may not have it yet.
    const QString publish = folders::publishFolder();
    if (!QDir().mkpath(publish)) {
        MessageBox::warning(
            owner, QStringLiteral(u"反映先のフォルダ「%1」を作成できませんでした。").arg(publish),
            caption);
        return true;
    }
    const QString tableTarget =
        folders::findIgnoringCase(publish, folders::fromPath(TablePath.filename()));
    const QString bitmapTarget = folders::findIgnoringCase(publish, bitmapName);
    // The host may hold its copies open: a refused rename falls back to writing in place.
    if (!writeFilePair({tableTarget, *text}, {bitmapTarget, bmp}, Replace::ByRenameOrInPlace,
                       &reason, &failed)) {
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
