// Reading a table file into a CPanelTable.
#include "CPanelTable.h"

#include "Atol.h"
#include "Cp932.h"
#include "FileRead.h"
#include "Folders.h"
#include "MessageBox.h"
#include "PanelTexts.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <span>
#include <utility>

namespace kiki::panel {
namespace {

// Lines of a file read in text mode: CR LF and LF both end a line; the line end is not
// part of the line. Lines are taken whole, whatever their length.
class LineReader {
public:
    explicit LineReader(std::string_view data) : data_(data) {}

    std::optional<std::string_view> next() {
        if (pos_ >= data_.size()) {
            return std::nullopt;
        }
        const size_t nl = data_.find('\n', pos_);
        const size_t end = nl == std::string::npos ? data_.size() : nl;
        std::string_view line = data_.substr(pos_, end - pos_);
        pos_ = nl == std::string::npos ? data_.size() : nl + 1;
        if (nl != std::string::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    }

    // Whether at least n more lines follow, none of them empty.
    bool hasNonEmptyLines(int64_t n) const {
        size_t at = pos_;
        for (int64_t i = 0; i < n; ++i) {
            if (at >= data_.size()) {
                return false;
            }
            const size_t nl = data_.find('\n', at);
            const size_t end = nl == std::string_view::npos ? data_.size() : nl;
            if (end == at || (end == at + 1 && nl != std::string_view::npos && data_[at] == '\r')) {
                return false;
            }
            at = nl == std::string_view::npos ? data_.size() : nl + 1;
        }
        return true;
    }

private:
    std::string_view data_;
    size_t pos_ = 0;
};

// Where the first of a few separator bytes is, from `from` on, or npos. string_view's
// find_first_of calls memchr on the separators for every byte of the line; a memchr over
// the line for each separator costs far less on the long lines a table file may hold.
size_t findAny(std::string_view line, std::string_view separators, size_t from = 0) {
    size_t first = std::string_view::npos;
    for (const char c : separators) {
        const size_t at = line.substr(0, first).find(c, from);
        if (at != std::string_view::npos) {
            first = at;
        }
    }
    return first;
}

// Where the first byte not among the separators is, from `from` on, or npos.
size_t findNotAny(std::string_view line, std::string_view separators, size_t from = 0) {
    for (size_t i = from; i < line.size(); ++i) {
        if (separators.find(line[i]) == std::string_view::npos) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string_view upToCrLf(std::string_view line) {
    return line.substr(0, findAny(line, "\r\n"));
}

// The first N pieces of a line between separators, empty pieces skipped (as strtok gives
// them); nothing when the line has fewer.
template <size_t N>
std::optional<std::array<std::string_view, N>> firstPieces(std::string_view line,
                                                           std::string_view separators) {
    std::array<std::string_view, N> out;
    size_t i = 0;
    for (auto& piece : out) {
        i = findNotAny(line, separators, i);
        if (i == std::string_view::npos) {
            return std::nullopt;
        }
        size_t e = findAny(line, separators, i);
        if (e == std::string_view::npos) {
            e = line.size();
        }
        piece = line.substr(i, e - i);
        i = e;
    }
    return out;
}

// First word of a body line: its first run of bytes other than space, CR and LF.
std::string_view firstWord(std::string_view line) {
    constexpr std::string_view blanks = " \r\n";
    const size_t begin = findNotAny(line, blanks);
    if (begin == std::string_view::npos) {
        return {};
    }
    const size_t end = findAny(line, blanks, begin);
    return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

bool fitsInt32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// On Windows CON, NUL, COM1 and the like name devices, with any extension ("COM3.bmp" is
// the serial port; "CON.bmp" reads the console and waits), so they are no file names.
bool isWindowsDeviceName(const QString& name) {
    QString base = name.left(name.indexOf(u'.')).toUpper();
    while (base.endsWith(u' ')) {
        base.chop(1);
    }
    static const QStringList fixed{QStringLiteral("CON"),    QStringLiteral("PRN"),
                                   QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                   QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base)) {
        return true;
    }
    if (base.size() == 4 &&
        (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        const QChar n = base.at(3);
        return (n >= u'0' && n <= u'9') || n == QChar(0xB9) || n == QChar(0xB2) || n == QChar(0xB3);
    }
    return false;
}

} // namespace

QString tableFaultText() {
    return QStringLiteral(u"テーブルファイルが異常です");
}

bool isPlainFileName(const std::string& cp932Name) {
    // No file system holds a longer name (Windows counts UTF-16 units, Linux bytes); a name
    // of megabytes is refused before it is decoded.
    constexpr size_t MaxNameLength = 255;
    if (cp932Name.empty() || cp932Name.size() > 2 * MaxNameLength) {
        return false;
    }
    // Decode first: 0x5C is a trail byte of many double-byte characters.
    const QString name = cp932::toUnicode(cp932Name);
    if (name.size() > static_cast<qsizetype>(MaxNameLength) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F ||
            c == QChar(0xFFFD)) {
            return false;
        }
    }
    return !isWindowsDeviceName(name);
}

// Found as Windows finds it: a table file written there may name "Panel.BMP" for panel.bmp.
std::filesystem::path CPanelTable::GetBitmapPath() const {
    return folders::toPath(
        folders::findIgnoringCase(folders::fromPath(Folder), cp932::toUnicode(BitmapName)));
}

QString CPanelTable::ReadTable(const std::filesystem::path& path, QWidget* parent) {
    Folder = path.parent_path();
    TablePath = path;
    // Whatever the path is (a folder, a FIFO, a device, a file far larger than any panel),
    // only a regular file of a sane size is read.
    const files::ReadResult file = files::readRegularFile(path, MaxTableFileBytes);
    if (file.status != files::ReadStatus::Ok) {
        return tableFaultText();
    }
    DiskBytes = file.bytes;
    return ReadTableData(
        path, std::string_view(file.bytes.constData(), static_cast<size_t>(file.bytes.size())),
        parent);
}

QString CPanelTable::ReadTableData(const std::filesystem::path& path, std::string_view data,
                                   QWidget* parent, TableReadNotes* notes) {
    Folder = path.parent_path();
    TablePath = path;
    if (data.size() > static_cast<uint64_t>(MaxTableFileBytes)) {
        return tableFaultText();
    }
    LineReader lines(data);

    // Head line: the bitmap's file name.
    auto head = lines.next();
    if (!head || upToCrLf(*head).empty()) {
        return tableFaultText();
    }
    BitmapName = std::string(upToCrLf(*head));
    if (!isPlainFileName(BitmapName)) {
        return tableFaultText();
    }

    // Size line: width, height, columns, rows.
    auto sizeLine = lines.next();
    if (!sizeLine) {
        return tableFaultText();
    }
    const auto pieces = firstPieces<4>(*sizeLine, ",\r\n");
    if (!pieces) {
        return tableFaultText();
    }
    std::array<int64_t, 4> numbers{};
    for (size_t i = 0; i < 4; ++i) {
        numbers[i] = atolSaturated((*pieces)[i]);
        if (numbers[i] <= 0 || !fitsInt32(numbers[i])) {
            return tableFaultText();
        }
    }
    if (numbers[2] * numbers[3] > MaxCells) {
        return tableFaultText();
    }
    ButtonWidth = static_cast<int32_t>(numbers[0]);
    ButtonHeight = static_cast<int32_t>(numbers[1]);
    Columns = static_cast<int32_t>(numbers[2]);
    Rows = static_cast<int32_t>(numbers[3]);

    // A size line can ask for thousands of cells; a file without the rows for them is
    // refused before they are made.
    if (!lines.hasNonEmptyLines(Rows)) {
        return tableFaultText();
    }
    // Made afresh (a table may be read into again), in the storage it already has.
    Buttons.clear();
    Buttons.resize(static_cast<size_t>(Columns) * static_cast<size_t>(Rows));

    // Grid: one line per row, four code bytes per cell; missing bytes read as spaces.
    for (int32_t r = 0; r < Rows; ++r) {
        const std::string_view line = upToCrLf(*lines.next());
        for (int32_t c = 0; c < Columns; ++c) {
            const size_t at = static_cast<size_t>(c) * 4;
            CellCode code{' ', ' ', ' ', ' '};
            if (at < line.size()) {
                line.copy(code.data(), code.size(), at);
            }
            const int32_t index = r * Columns + c;
            Buttons[static_cast<size_t>(index)].SetCode(code, index);
        }
    }

    // What the sections store. An external-command line fills a cell in every row, so a
    // small file could otherwise make a table far larger than any file: beyond what a
    // table file may hold, the file is taken as damaged.
    int64_t stored = 0;
    auto store = [&](size_t bytes) {
        stored += static_cast<int64_t>(bytes) + 1;
        return stored <= MaxTableFileBytes;
    };

    // The first cell, in index order, of each two-byte key; made at the first value line. A
    // key never begins with a blank (the blanks before it are skipped), so cells whose code
    // does are left out.
    std::vector<std::pair<uint16_t, int32_t>> cellsByKey;
    bool indexed = false;
    auto firstCellOfKey = [&](std::string_view key) -> int32_t {
        if (!indexed) {
            indexed = true;
            cellsByKey.reserve(Buttons.size());
            for (size_t i = 0; i < Buttons.size(); ++i) {
                const auto& code = Buttons[i].Code;
                if (code[0] == ' ' || code[0] == '\t') {
                    continue;
                }
                cellsByKey.emplace_back(
                    static_cast<uint16_t>(static_cast<unsigned char>(code[0]) * 256u +
                                          static_cast<unsigned char>(code[1])),
                    static_cast<int32_t>(i));
            }
            std::sort(cellsByKey.begin(), cellsByKey.end());
        }
        const auto wanted = static_cast<uint16_t>(static_cast<unsigned char>(key[0]) * 256u +
                                                  static_cast<unsigned char>(key[1]));
        const auto it = std::lower_bound(cellsByKey.begin(), cellsByKey.end(),
                                         std::make_pair(wanted, int32_t{-1}));
        return it != cellsByKey.end() && it->first == wanted ? it->second : -1;
    };

    // For each key character, the leftmost cell with code 'R' + key in each row that has one,
    // in row order; made at the first command line, in one piece (sorted by key, then index).
    std::vector<std::pair<unsigned char, int32_t>> commandCells;
    bool commandsIndexed = false;
    auto commandCellsOf = [&](char key) {
        if (!commandsIndexed) {
            commandsIndexed = true;
            for (int32_t r = 0; r < Rows; ++r) {
                std::array<bool, 256> seen{};
                for (int32_t c = 0; c < Columns; ++c) {
                    const int32_t index = r * Columns + c;
                    const auto& code = Buttons[static_cast<size_t>(index)].Code;
                    const auto k = static_cast<unsigned char>(code[1]);
                    if (code[0] == 'R' && !seen[k]) {
                        seen[k] = true;
                        commandCells.emplace_back(k, index);
                    }
                }
            }
            std::sort(commandCells.begin(), commandCells.end());
        }
        const auto k = static_cast<unsigned char>(key);
        const auto first = std::lower_bound(commandCells.begin(), commandCells.end(),
                                            std::make_pair(k, INT32_MIN));
        auto last = first;
        while (last != commandCells.end() && last->first == k) {
            ++last;
        }
        return std::span(first, last);
    };

    OtherRemoconData.clear();
    bool endedWell = false;
    bool discarded = false;
    bool tooMuch = false;

    auto buffaloSection = [&] {
        endedWell = false;
        while (auto line = lines.next()) {
            std::string_view rest = *line;
            if (rest.empty()) {
                continue;
            }
            const size_t start = rest.find_first_not_of(" \t");
            rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
            if (rest == endTag()) {
                endedWell = true;
                return;
            }
            if (rest.empty() || rest.front() == '\'') {
                continue;
            }
            const size_t eq = rest.find('=');
            if (eq == std::string_view::npos || eq + 1 >= rest.size() || rest.size() < 2) {
                continue;
            }
            if (notes) {
                notes->keysWithLines.emplace(rest.substr(0, 2));
            }
            const int32_t cell = firstCellOfKey(rest);
            if (cell >= 0) {
                const std::string_view value = rest.substr(eq + 1);
                if (!store(value.size())) {
                    tooMuch = true;
                    return;
                }
                Buttons[static_cast<size_t>(cell)].AddLine(value);
            }
        }
    };

    auto externalSection = [&] {
        endedWell = false;
        while (auto line = lines.next()) {
            if (line->empty()) {
                continue;
            }
            if (*line == endTag()) {
                endedWell = true;
                return;
            }
            if (line->size() < 2 || (*line)[1] != '=') {
                continue;
            }
            const std::string_view value = line->substr(2);
            for (const auto& cell : commandCellsOf((*line)[0])) {
                if (!store(value.size())) {
                    tooMuch = true;
                    return;
                }
                Buttons[static_cast<size_t>(cell.second)].SetGaibuCommand(value);
            }
        }
    };

    while (auto line = lines.next()) {
        const std::string_view word = firstWord(*line);
        endedWell = true;
        if (word == buffaloTag()) {
            buffaloSection();
        } else if (word == externalTag()) {
            externalSection();
        } else if (word.empty()) {
            // A blank line is no data: carrying it would grow the file by one line at every
            // save, since the writer sets its own blank lines between the sections.
        } else if (remoconDataTag().find(word) != std::string::npos) {
            if (!store(word.size())) {
                tooMuch = true;
                break;
            }
            OtherRemoconData.append(word);
            OtherRemoconData.push_back('\n');
        } else {
            discarded = true;
            endedWell = false;
            while (auto skipped = lines.next()) {
                if (*skipped == endTag()) {
                    endedWell = true;
                    break;
                }
            }
        }
        if (!endedWell || tooMuch) {
            break;
        }
    }
    if (tooMuch) {
        return tableFaultText();
    }

    bool allYes = true;
    if (discarded) {
        allYes = MessageBox::question(
                     parent,
                     QStringLiteral(u"他のリモコンデータがあります。それらを破棄して続けますか？"),
                     QStringLiteral(u"注意")) &&
                 allYes;
    }
    if (!endedWell) {
        allYes =
            MessageBox::question(
                parent, QStringLiteral(u"テーブルファイルに異常があります。このまま続けますか？"),
                QStringLiteral(u"注意")) &&
            allYes;
    }
    return allYes ? QString() : tableFaultText();
}

} // namespace kiki::panel
