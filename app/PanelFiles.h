#pragma once
// What the main window reads of the panels in a folder without opening them.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace kiki::app {

// The first line of a table file: the name of its bitmap, as the preview reads it (at most
// 99 bytes, up to the line end). Nothing when the file cannot be read or holds no line.
std::optional<std::string> bitmapNameOfTable(const QString& tablePath);

// The table files of a folder whose first line names this bitmap (letter case ignored).
QStringList tablesNamingBitmap(const QString& folder, const QString& bitmapName);

} // namespace kiki::app
