// Reading a table file into a CPanelTable.
#include "CPanelTable.h"

#include "Atol.h"
#include "Cp932.h"
#include "Folders.h"
#include "MessageBox.h"
#include "PanelTexts.h"

#include <array>
#include <climits>
#include <fstream>
#include <iterator>
#include <optional>

namespace kiki::panel {
namespace {

// Lines of a file read in text mode: CR LF and LF both end a line; the line end is not
// part of the line. Lines are taken whole, whatever their length.
class LineReader {
public:
    explicit LineReader(std::string data) : data_(std::move(data)) {}

    std::optional<std::string_view> next() {
        if (pos_ >= data_.size()) {
            return std::nullopt;
        }
        const size_t nl = data_.find('\n', pos_);
        const size_t end = nl == std::string::npos ? data_.size() : nl;
        std::string_view line(data_.data() + pos_, end - pos_);
        pos_ = nl == std::string::npos ? data_.size() : nl + 1;
        if (nl != std::string::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    }

private:
    std::string data_;
    size_t pos_ = 0;
};

std::string_view upToCrLf(std::string_view line) {
    const size_t p = line.find_first_of("\r\n");
    return p == std::string_view::npos ? line : line.substr(0, p);
}

// The pieces of a line between separators, empty pieces skipped (as strtok gives them).
std::vector<std::string_view> splitPieces(std::string_view line, std::string_view separators) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        i = line.find_first_not_of(separators, i);
        if (i == std::string_view::npos) {
            break;
        }
        size_t e = line.find_first_of(separators, i);
        if (e == std::string_view::npos) {
            e = line.size();
        }
        out.push_back(line.substr(i, e - i));
        i = e;
    }
    return out;
}

// First word of a body line: its first run of bytes other than space, CR and LF.
std::string_view firstWord(std::string_view line) {
    const auto pieces = splitPieces(line, " \r\n");
    return pieces.empty() ? std::string_view() : pieces.front();
}

bool fitsInt32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

} // namespace

QString tableFaultText() {
    return QStringLiteral(u"テーブルファイルが異常です");
}

bool isPlainFileName(const std::string& cp932Name) {
    if (cp932Name.empty()) {
        return false;
    }
    // Decode first: 0x5C is a trail byte of many double-byte characters.
    const QString name = cp932::toUnicode(cp932Name);
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F ||
            c == QChar(0xFFFD)) {
            return false;
        }
    }
    return true;
}

// Found as Windows finds it: a table file written there may name "Panel.BMP" for panel.bmp.
std::filesystem::path CPanelTable::GetBitmapPath() const {
    return folders::toPath(
        folders::findIgnoringCase(folders::fromPath(Folder), cp932::toUnicode(BitmapName)));
}

QString CPanelTable::ReadTable(const std::filesystem::path& path, QWidget* parent) {
    Folder = path.parent_path();
    TablePath = path;

    std::string data;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return tableFaultText();
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            return tableFaultText();
        }
    }
    LineReader lines(std::move(data));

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
    const auto pieces = splitPieces(*sizeLine, ",\r\n");
    if (pieces.size() < 4) {
        return tableFaultText();
    }
    std::array<int64_t, 4> numbers{};
    for (size_t i = 0; i < 4; ++i) {
        numbers[i] = atolSaturated(pieces[i]);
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

    Buttons.assign(static_cast<size_t>(Columns) * static_cast<size_t>(Rows), CButtonInfo{});

    // Grid: one line per row, four code bytes per cell; missing bytes read as spaces.
    const size_t rowBytes = static_cast<size_t>(Columns) * 4;
    for (int32_t r = 0; r < Rows; ++r) {
        auto line = lines.next();
        if (!line || line->empty()) {
            return tableFaultText();
        }
        std::string row(upToCrLf(*line));
        if (row.size() < rowBytes) {
            row.resize(rowBytes, ' ');
        }
        for (int32_t c = 0; c < Columns; ++c) {
            const size_t at = static_cast<size_t>(c) * 4;
            const CellCode code{row[at], row[at + 1], row[at + 2], row[at + 3]};
            const int32_t index = r * Columns + c;
            Buttons[static_cast<size_t>(index)].SetCode(code, index);
        }
    }

    // The first cell, in index order, for every two-byte key.
    std::vector<int32_t> firstCellOfKey(65536, -1);
    for (int32_t i = static_cast<int32_t>(Buttons.size()) - 1; i >= 0; --i) {
        const auto& code = Buttons[static_cast<size_t>(i)].Code;
        firstCellOfKey[static_cast<unsigned char>(code[0]) * 256u +
                       static_cast<unsigned char>(code[1])] = i;
    }

    OtherRemoconData.clear();
    bool endedWell = false;
    bool discarded = false;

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
            const unsigned key =
                static_cast<unsigned char>(rest[0]) * 256u + static_cast<unsigned char>(rest[1]);
            const int32_t cell = firstCellOfKey[key];
            if (cell >= 0) {
                Buttons[static_cast<size_t>(cell)].AddLine(rest.substr(eq + 1));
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
            const char key = (*line)[0];
            const std::string_view value = line->substr(2);
            // In each row, the leftmost cell with code 'R' + key.
            for (int32_t r = 0; r < Rows; ++r) {
                for (int32_t c = 0; c < Columns; ++c) {
                    auto& cell = Buttons[static_cast<size_t>(r * Columns + c)];
                    if (cell.Code[0] == 'R' && cell.Code[1] == key) {
                        cell.SetGaibuCommand(value);
                        break;
                    }
                }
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
        } else if (remoconDataTag().find(word) != std::string::npos) {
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
        if (!endedWell) {
            break;
        }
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
