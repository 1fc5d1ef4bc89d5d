#pragma once
// Names of panel files and the first contents of a new panel.
#include <QString>
#include <optional>
#include <string>

namespace kiki::app {

// Whether an identifier is one ASCII letter or digit.
bool isIdentifierChar(QChar c);

// "機器操作" + identifier + ".tbl".
QString tableFileName(char identifier);

// Whether a file name matches "機器操作?.tbl" the way the Windows file list box matches it:
// letter case ignored, "?" being exactly one character.
bool isPanelFileName(const QString& fileName);

// The identifier of a listed panel file, when it is a single ASCII letter or digit.
std::optional<char> identifierOfFileName(const QString& fileName);

// The bitmap name as a new panel gets it: unless its fourth byte from the end (its first
// byte when it is shorter) is '.', ".bmp" is appended. An empty name becomes ".bmp".
std::string withBitmapExtension(std::string cp932Name);

// Longest bitmap name and widest grid a table file can hold (a head line and a grid row
// are read 98 bytes at most, four bytes a cell).
inline constexpr size_t MaxBitmapNameBytes = 98;
inline constexpr int MaxColumns = 24;

// The table file of a new panel: bitmap name, size line, every cell without a command, an
// empty line and the empty Buffalo section; CR LF line ends.
std::string initialTableText(const std::string& cp932BitmapName, int buttonWidth, int buttonHeight,
                             int columns, int rows);

// "指定されたファイルがありません" with a second line naming the file (a name or a path).
QString noSuchFileText(const QString& file);

} // namespace kiki::app
