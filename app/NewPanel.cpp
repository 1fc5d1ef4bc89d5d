/*
 * Converts between one-character identifiers and table file names, and builds the text of an empty
 * table. Names shown to the user are QString, while what goes into the table is CP932 bytes, so
 * lengths there count bytes, not characters.
 */
#include "NewPanel.h"

#include "PanelSet.h"
#include "PanelTexts.h"

#include <cstdio>

namespace kiki::app {
namespace {

const QString tablePrefix = QStringLiteral(u"機器操作");
const QString tableSuffix = QStringLiteral(".tbl");

} // namespace

bool isIdentifierChar(QChar c) {
    // The ASCII bound shuts out full-width letters and kana, and makes narrowing to char lossless.
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

QString tableFileName(char identifier) {
    return tablePrefix + QChar(QLatin1Char(identifier)) + tableSuffix;
}

bool isPanelFileName(const QString& fileName) {
    return panel::isPanelTableName(fileName);
}

std::optional<char> identifierOfFileName(const QString& fileName) {
    if (!isPanelFileName(fileName)) {
        return std::nullopt;
    }
    const QChar c = fileName.at(tablePrefix.size());
    if (fileName.size() != tablePrefix.size() + 1 + tableSuffix.size() || !isIdentifierChar(c)) {
        return std::nullopt;
    }
    return static_cast<char>(c.unicode());
}

std::string withBitmapExtension(std::string cp932Name) {
    const size_t n = cp932Name.size();
    // "grid.jpg" has '.' at index 4 and stays; "grid.jpeg" has 'j' at index 5 and becomes
    // "grid.jpeg.bmp".
    const size_t at = n < 4 ? 0 : n - 4;
    if (n == 0 || cp932Name[at] != '.') {
        cp932Name += ".bmp";
    }
    return cp932Name;
}

std::string initialTableText(const std::string& cp932BitmapName, int buttonWidth, int buttonHeight,
                             int columns, int rows) {
    std::string s = cp932BitmapName + "\r\n";
    char size[64];
    std::snprintf(size, sizeof size, "%d,%d,%d,%d\r\n", buttonWidth, buttonHeight, columns, rows);
    s += size;
    // Four blanks a cell: 24 columns make 96 bytes, 98 with CR LF, the longest row that can be
    // read.
    const std::string row = std::string(static_cast<size_t>(columns) * 4, ' ') + "\r\n";
    for (int r = 0; r < rows; ++r) {
        s += row;
    }
    s += "\r\n";
    s += panel::buffaloTag() + "\r\n";
    s += panel::endTag() + "\r\n";
    return s;
}

QString noSuchFileText(const QString& file) {
    const QString text = QStringLiteral(u"指定されたファイルがありません");
    return file.isEmpty() ? text : text + QStringLiteral(u"\n「%1」").arg(file);
}

} // namespace kiki::app
