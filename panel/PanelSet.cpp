// Lint of the panels of a folder and the switches the map draws. Every file is read at most once: a
// table file, each distinct bitmap, each published copy; the folders are listed once each.
#include "PanelSet.h"

#include "BmpFile.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "FileRead.h"
#include "FolderListing.h"
#include "Folders.h"
#include "LabelSidecar.h"
#include "MessageBox.h"
#include "PanelTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

namespace kiki::panel {
namespace {

const QString tablePrefix = QStringLiteral(u"機器操作");
const QString tableSuffix = QStringLiteral(".tbl");

// A learned code is 240 bytes, 480 hexadecimal digits in its text.
constexpr qsizetype LearnedCodeDigits = 480;

// How many of the other panels sharing a bitmap are named in each one's problem.
constexpr qsizetype SharedNamesShown = 3;

bool endsWithIgnoringCase(const QByteArray& name, const char* suffix) {
    const QByteArray s(suffix);
    return name.size() > s.size() && name.right(s.size()).toLower() == s;
}

// A read that failed, and why: the bare text alone left the user guessing.
QString tableReadFaultText(files::ReadStatus status) {
    switch (status) {
    case files::ReadStatus::TooLarge:
        return tableFaultText() +
               QStringLiteral(u"（%1 MiB を超えています）").arg(MaxTableFileBytes / (1024 * 1024));
    case files::ReadStatus::NotAFile:
        return tableFaultText() + QStringLiteral(u"（ファイルではありません）");
    case files::ReadStatus::Missing:
        return tableFaultText() + QStringLiteral(u"（ファイルがありません）");
    case files::ReadStatus::Unreadable:
        return tableFaultText() + QStringLiteral(u"（読めません）");
    case files::ReadStatus::Ok:
        break;
    }
    return tableFaultText();
}

bool listOrder(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

std::string_view bytesOf(const QByteArray& b) {
    return {b.constData(), static_cast<size_t>(b.size())};
}

QString codeText(const CellCode& code) {
    return cp932::toUnicode(std::string_view(code.data(), code.size()));
}

// A new panel is written without the external-command section; while it has no such
// command and no carried lines, the file differs from the canonical one only by that empty
// section, and saving changes nothing the host reads.
bool isNewPanelForm(std::string_view canonical, std::string_view file) {
    const std::string emptySection = "\r\n" + externalTag() + "\r\n" + endTag() + "\r\n";
    return canonical.size() == file.size() + emptySection.size() &&
           canonical.substr(file.size()) == emptySection &&
           canonical.substr(0, file.size()) == file;
}

// What was found about one bitmap file of the folder; shared bitmaps are read once.
struct BitmapInfo {
    enum class State { Missing, Unreadable, Sound } state = State::Missing;
    int64_t width = 0;
    int64_t height = 0;
    bool present = false;                  // there is a file to compare with the published copy
    std::optional<PanelProblem> published; // its published copy's problem, panel not set
};

class Checker {
public:
    Checker(const QString& folder, const QString& publishFolder, const std::atomic<bool>* stop)
        : work_(folder), comparePublished_(!publishFolder.isEmpty()), stop_(stop) {
        if (comparePublished_) {
            publish_ = Listing(publishFolder);
        }
    }

    std::optional<PanelSetReport> run() {
        QStringList tables;
        for (const QString& n : work_.names()) {
            if (isPanelTableName(n)) {
                tables << n;
            }
        }
        std::sort(tables.begin(), tables.end(), listOrder);
        for (const QString& file : std::as_const(tables)) {
            if (stop_ && stop_->load()) {
                return std::nullopt;
            }
            checkPanel(file);
        }
        if (!checkSharedBitmaps()) {
            return std::nullopt;
        }
        reportUndecodable();
        if (comparePublished_) {
            for (const QString& n : publish_.names()) {
                if (isPanelTableName(n) && work_.find(n).isEmpty()) {
                    add(n, -1, QStringLiteral("published-orphan"),
                        QStringLiteral(
                            u"作業フォルダーにないパネルがヴァントレルのフォルダーにあります"));
                }
            }
        }
        for (auto* list : {&report_.problems, &report_.notes}) {
            std::stable_sort(list->begin(), list->end(),
                             [](const PanelProblem& a, const PanelProblem& b) {
                                 if (a.panel != b.panel) {
                                     return listOrder(a.panel, b.panel);
                                 }
                                 return a.cell < b.cell;
                             });
        }
        return std::move(report_);
    }

private:
    void add(const QString& panel, int cell, const QString& code, const QString& text) {
        report_.problems.push_back({panel, cell, code, text});
    }

    // The published copy of a work file of `size` bytes. sameAs compares its content with the
    // published file at the path it is given, which is known to have the same size.
    template <typename SameAs>
    std::optional<PanelProblem> comparePublished(const QString& name, int64_t size, SameAs sameAs) {
        const QString found = publish_.find(name);
        if (found.isEmpty()) {
            return PanelProblem{
                {},
                -1,
                QStringLiteral("published-missing"),
                QStringLiteral(
                    u"ヴァントレルのフォルダーに「%1」がありません（反映されていません）")
                    .arg(name)};
        }
        const std::filesystem::path path = folders::toPath(publish_.path(found));
        // A copy of another size differs without being read.
        std::error_code ec;
        const bool regular = std::filesystem::is_regular_file(path, ec);
        const auto publishedSize = regular ? std::filesystem::file_size(path, ec) : 0;
        const bool sameSize = !regular || ec || publishedSize == static_cast<uintmax_t>(size);
        const files::Compared compared = sameSize ? sameAs(path) : files::Compared::Different;
        if (compared == files::Compared::Unreadable) {
            return PanelProblem{
                {},
                -1,
                QStringLiteral("published-differs"),
                QStringLiteral(u"ヴァントレルのフォルダーの「%1」が読めません").arg(found)};
        }
        if (compared == files::Compared::Different) {
            return PanelProblem{{},
                                -1,
                                QStringLiteral("published-differs"),
                                QStringLiteral(u"ヴァントレルのフォルダーの「%1」が作業フォルダー"
                                               u"のものと違います")
                                    .arg(found)};
        }
        return std::nullopt;
    }

    // The same for a work file whose bytes are in hand.
    std::optional<PanelProblem> comparePublished(const QString& name, const QByteArray& bytes,
                                                 int64_t limit) {
        return comparePublished(name, bytes.size(), [&](const std::filesystem::path& path) {
            if (files::readRegularFile(path, std::max<int64_t>(limit, bytes.size()),
                                       publishBuffer_) != files::ReadStatus::Ok) {
                return files::Compared::Unreadable;
            }
            return publishBuffer_ == bytes ? files::Compared::Same : files::Compared::Different;
        });
    }

    const BitmapInfo& bitmap(const QString& name) {
        const QString found = work_.find(name, true);
        const QString key = (found.isEmpty() ? name : found).toCaseFolded();
        const auto cached = bitmaps_.find(key);
        if (cached != bitmaps_.end()) {
            return cached->second;
        }
        BitmapInfo& info = bitmaps_[key];
        if (found.isEmpty()) {
            return info;
        }
        const std::filesystem::path path = folders::toPath(work_.path(found));
        constexpr int64_t limit = MaxBitmapBytes + 65536;
        int64_t size = 0;
        files::ReadStatus status =
            files::readRegularFileHead(path, BmpHeadBytes, limit, bitmapBuffer_, &size);
        if (status == files::ReadStatus::Missing) {
            return info;
        }
        info.state = BitmapInfo::State::Unreadable;
        if (status != files::ReadStatus::Ok) {
            return info;
        }
        info.present = true;
        // The checks a picture passes before it is decoded, and the size, from its header and
        // the file's size: reading every picture whole would cost more than all the rest.
        // Only a picture whose pixel values are judged is read whole.
        BmpHeadCheck check = checkBmpHead(bitmapBuffer_, size);
        if (check.verdict == BmpHeadCheck::Verdict::NeedsWhole) {
            status = files::readRegularFile(path, limit, bitmapBuffer_);
            check = checkBmpHead(bitmapBuffer_, bitmapBuffer_.size());
            if (status != files::ReadStatus::Ok) {
                check.verdict = BmpHeadCheck::Verdict::NotSound;
            }
        }
        if (check.verdict == BmpHeadCheck::Verdict::Sound) {
            info.state = BitmapInfo::State::Sound;
            info.width = check.size.width();
            info.height = check.size.height();
        }
        if (comparePublished_) {
            info.published = comparePublished(found, size, [&](const std::filesystem::path& p) {
                return files::compareRegularFiles(path, p, limit);
            });
        }
        return info;
    }

    void checkPanel(const QString& file) {
        PanelEntry entry;
        entry.file = file;
        entry.identifier =
            file.mid(tablePrefix.size(), file.size() - tablePrefix.size() - tableSuffix.size());
        const std::filesystem::path path = folders::toPath(work_.path(file));
        const files::ReadStatus status =
            files::readRegularFile(path, MaxTableFileBytes, tableBuffer_);
        if (status != files::ReadStatus::Ok) {
            add(file, -1, QStringLiteral("table-unreadable"), tableReadFaultText(status));
            report_.panels.push_back(std::move(entry));
            return;
        }
        if (comparePublished_) {
            if (auto p = comparePublished(file, tableBuffer_, MaxTableFileBytes)) {
                add(file, -1, p->code, p->text);
            }
        }

        CPanelTable table;
        quiet_.clear();
        const std::string_view data = bytesOf(tableBuffer_);
        TableReadNotes notes;
        const QString result = table.ReadTableData(path, data, nullptr, &notes);
        if (!result.isEmpty()) {
            add(file, -1, QStringLiteral("table-unreadable"), result);
            report_.panels.push_back(std::move(entry));
            return;
        }
        for (const auto& shown : quiet_.shown()) {
            add(file, -1, QStringLiteral("table-question"),
                QStringLiteral(u"開くときに確かめられます：") + shown.text);
        }
        entry.read = true;
        entry.cells = static_cast<int>(table.Buttons.size());

        checkBitmap(file, table);

        const std::optional<std::string> canonical = table.TableText();
        if (!canonical) {
            add(file, -1, QStringLiteral("not-canonical"),
                QStringLiteral(u"保存できません：") + tooManyExternalProgramsText());
        } else if (*canonical != data && !isNewPanelForm(*canonical, data)) {
            add(file, -1, QStringLiteral("not-canonical"),
                QStringLiteral(
                    u"次の保存でテーブルファイルが書き換わります（正規の形ではありません）"));
        }

        checkCells(file, table, notes.keysWithLines, entry);
        report_.panels.push_back(std::move(entry));
    }

    void checkBitmap(const QString& file, const CPanelTable& table) {
        const QString name = cp932::toUnicode(table.BitmapName);
        const QString found = work_.find(name, true);
        auto& users = users_[(found.isEmpty() ? name : found).toCaseFolded()];
        if (users.second.isEmpty()) {
            users.first = found.isEmpty() ? name : found;
        }
        users.second.push_back(file);
        const BitmapInfo& info = bitmap(name);
        if (info.published) {
            add(file, -1, info.published->code, info.published->text);
        }
        switch (info.state) {
        case BitmapInfo::State::Missing:
            add(file, -1, QStringLiteral("bitmap-missing"),
                QStringLiteral(u"ビットマップ「%1」がありません").arg(name));
            return;
        case BitmapInfo::State::Unreadable:
            add(file, -1, QStringLiteral("bitmap-unreadable"),
                QStringLiteral(u"ビットマップ「%1」が読めません").arg(name));
            return;
        case BitmapInfo::State::Sound:
            break;
        }
        if (!pictureFitsGrid(info.width, info.height, table.ButtonWidth, table.ButtonHeight,
                             table.Columns, table.Rows)) {
            add(file, -1, QStringLiteral("bitmap-size"),
                QStringLiteral(u"ビットマップ「%1」は %2×%3 ピクセルで、グリッドの %4×%5 ピクセル"
                               u"に合いません")
                    .arg(name)
                    .arg(info.width)
                    .arg(info.height)
                    .arg(static_cast<int64_t>(table.ButtonWidth) * table.Columns)
                    .arg(static_cast<int64_t>(table.ButtonHeight) * table.Rows));
        }
        checkLabels(file, table, found);
    }

    // A labels file with cells whose pixels another program has changed since they were
    // saved, or one written for another grid: the editor does not use those labels.
    void checkLabels(const QString& file, const CPanelTable& table, const QString& bitmapFile) {
        const std::filesystem::path path = labelSidecarPath(folders::toPath(work_.path(file)));
        if (files::readRegularFile(path, MaxLabelSidecarBytes, sidecarBuffer_) !=
            files::ReadStatus::Ok) {
            return;
        }
        const std::optional<LabelSidecar> sidecar = parseLabelSidecar(sidecarBuffer_);
        if (!sidecar) {
            return;
        }
        size_t changed = sidecar->cells.size();
        if (sidecar->buttonWidth == table.ButtonWidth &&
            sidecar->buttonHeight == table.ButtonHeight && sidecar->columns == table.Columns &&
            sidecar->rows == table.Rows) {
            // Only a panel with a labels file has its picture decoded here.
            const QImage picture = readBmpFile(work_.path(bitmapFile));
            changed = picture.isNull() ? sidecar->cells.size()
                                       : changedLabelCells(*sidecar, picture).size();
        } else if (changed == 0) {
            changed = 1; // a file for another grid says nothing true of this one
        }
        if (changed > 0) {
            report_.notes.push_back(
                {file, -1, QStringLiteral("labels-stale"),
                 QStringLiteral(u"ラベルの記録「%1」の %2 個のセルは、ビットマップがほかの"
                                u"プログラムで書き換えられたため使われません（次にラベルを書く"
                                u"とき、ラベルの行を白で消してから書かれます）")
                     .arg(folders::fromPath(path.filename()))
                     .arg(changed)});
        }
    }

    void checkCells(const QString& file, const CPanelTable& table,
                    const std::set<std::string>& keys, PanelEntry& entry) {
        std::set<std::string> learnedKeys;
        for (const CButtonInfo& cell : table.Buttons) {
            const int index = cell.Index;
            const CellCode& code = cell.Code;
            if (code[0] == 'G') {
                PanelSwitch s;
                s.cell = index;
                s.target = cp932::toUnicode(std::string_view(&code[1], 1));
                const QString wanted = tablePrefix + s.target + tableSuffix;
                s.targetFile = work_.find(wanted);
                s.missing = s.targetFile.isEmpty() || !isPanelTableName(s.targetFile);
                if (s.missing) {
                    s.targetFile = wanted;
                    add(file, index, QStringLiteral("switch-target-missing"),
                        QStringLiteral(u"切替先のパネル「%1」がありません").arg(wanted));
                }
                entry.switches.push_back(s);
            }
            CButtonInfo probe = cell;
            if (!probe.IsPanelCommand()) {
                add(file, index, QStringLiteral("foreign-code"),
                    QStringLiteral(u"コード「%1」は機器操作パネルの命令ではありません"
                                   u"（開くときに確かめられ、消されます）")
                        .arg(codeText(code)));
            }
            if (!cell.isLearnedRemote()) {
                continue;
            }
            const std::string key(code.data(), 2);
            learnedKeys.insert(key);
            if (!keys.count(key)) {
                add(file, index, QStringLiteral("key-without-lines"),
                    QStringLiteral(u"キー「%1」の行がバッファローリモコンデータにありません"
                                   u"（開くと空のセルになります）")
                        .arg(cp932::toUnicode(key)));
                continue;
            }
            if (cell.CodeCount == 0) {
                add(file, index, QStringLiteral("learned-no-rows"),
                    QStringLiteral(u"学習コードがありません（開くと空のセルになります）"));
                continue;
            }
            for (int slot = 0; slot < cell.CodeCount; ++slot) {
                const std::string& text = cell.Texts[static_cast<size_t>(slot)];
                const size_t tab = text.rfind('\t');
                const size_t digits =
                    tab == std::string::npos ? text.size() : text.size() - tab - 1;
                if (static_cast<qsizetype>(digits) < LearnedCodeDigits) {
                    add(file, index, QStringLiteral("learned-short-code"),
                        QStringLiteral(u"%1番目の学習コードが %2 文字しかありません"
                                       u"（学習コードは %3 文字）")
                            .arg(slot + 1)
                            .arg(digits)
                            .arg(LearnedCodeDigits));
                }
            }
        }
        for (const std::string& key : keys) {
            if (!learnedKeys.count(key)) {
                add(file, -1, QStringLiteral("lines-without-key"),
                    QStringLiteral(u"キー「%1」の行に当たる学習リモコンのセルがありません"
                                   u"（保存すると消えます）")
                        .arg(cp932::toUnicode(key)));
            }
        }
    }

    // Each panel names a few of the others and counts the rest: naming them all made the
    // output grow with the square of the panels. False once stop is set.
    bool checkSharedBitmaps() {
        for (const auto& [key, users] : users_) {
            const QStringList& panels = users.second;
            if (panels.size() < 2) {
                continue;
            }
            for (const QString& p : panels) {
                if (stop_ && stop_->load(std::memory_order_relaxed)) {
                    return false;
                }
                QStringList others;
                for (const QString& o : panels) {
                    if (o != p) {
                        others << o;
                    }
                    if (others.size() == SharedNamesShown) {
                        break;
                    }
                }
                const qsizetype rest = panels.size() - 1 - others.size();
                QString named = QStringLiteral(u"「%1」").arg(others.join(QStringLiteral(u"」「")));
                if (rest > 0) {
                    named += QStringLiteral(u"…ほか %1 件").arg(rest);
                }
                add(p, -1, QStringLiteral("bitmap-shared"),
                    QStringLiteral(u"ビットマップ「%1」を%2も使っています"
                                   u"（ラベルを描くと両方が変わります）")
                        .arg(users.first, named));
            }
        }
        return true;
    }

    // Table files and bitmaps whose names are not UTF-8 (a Windows zip unpacked here gives
    // Shift-JIS names): no program here opens them under those names.
    void reportUndecodable() {
        for (const QByteArray& raw : work_.undecodable()) {
            if (!endsWithIgnoringCase(raw, ".tbl") && !endsWithIgnoringCase(raw, ".bmp")) {
                continue;
            }
            const QString asCp932 = cp932::toUnicode(bytesOf(raw));
            const bool shiftJis = !asCp932.contains(QChar::ReplacementCharacter);
            add(shiftJis ? asCp932 : QString::fromUtf8(raw), -1, QStringLiteral("name-not-utf8"),
                shiftJis ? QStringLiteral(u"ファイル名が UTF-8 ではありません（Shift-JIS として"
                                          u"読んだ名前です）：名前を付け直すまで開けません")
                         : QStringLiteral(u"ファイル名が UTF-8 ではありません：名前を付け直す"
                                          u"まで開けません"));
        }
    }

    Listing work_;
    Listing publish_;
    bool comparePublished_;
    const std::atomic<bool>* stop_;
    // Reading asks nothing: every question is answered Yes, so that the rest of the file is
    // read, and recorded as a problem. Only this thread's boxes: the check may run beside the
    // windows.
    ScriptedMessageBox quiet_{MessageBox::Answer::Yes, ScriptedMessageBox::Scope::Thread};
    std::map<QString, BitmapInfo> bitmaps_;
    // Kept from file to file: a fresh buffer for each would cost more than the reading.
    QByteArray tableBuffer_;
    QByteArray bitmapBuffer_;
    QByteArray sidecarBuffer_;
    QByteArray publishBuffer_;
    // bitmap (folded) -> its name in the folder and the panels that name it
    std::map<QString, std::pair<QString, QStringList>> users_;
    PanelSetReport report_;
};

} // namespace

std::vector<PanelProblem> PanelSetReport::problemsOf(const QString& file) const {
    std::vector<PanelProblem> out;
    for (const PanelProblem& p : problems) {
        if (p.panel == file) {
            out.push_back(p);
        }
    }
    return out;
}

bool isPanelTableName(const QString& fileName) {
    if (!fileName.startsWith(tablePrefix, Qt::CaseInsensitive) ||
        !fileName.endsWith(tableSuffix, Qt::CaseInsensitive)) {
        return false;
    }
    const QStringView middle = QStringView(fileName).sliced(
        tablePrefix.size(),
        std::max<qsizetype>(0, fileName.size() - tablePrefix.size() - tableSuffix.size()));
    // One character: one code unit, or one surrogate pair.
    return middle.size() == 1
               ? !middle[0].isSurrogate()
               : middle.size() == 2 && middle[0].isHighSurrogate() && middle[1].isLowSurrogate();
}

QString folderFault(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) {
        return QStringLiteral(u"フォルダー「%1」がありません").arg(folder);
    }
    if (!info.isDir()) {
        return QStringLiteral(u"「%1」はフォルダーではありません").arg(folder);
    }
    if (!info.isReadable() || !QDir(folder).isReadable()) {
        return QStringLiteral(u"フォルダー「%1」が読めません").arg(folder);
    }
    return {};
}

std::optional<PanelSetReport> checkPanelSet(const QString& folder, const QString& publishFolder,
                                            QString* reason, const std::atomic<bool>* stop) {
    const QString why = folderFault(folder);
    if (!why.isEmpty()) {
        if (reason) {
            *reason = why;
        }
        return std::nullopt;
    }
    return Checker(folder, publishFolder, stop).run();
}

} // namespace kiki::panel
