#pragma once
// A panel in memory: grid geometry, the names of its two files and one cell per button.
#include "CButtonInfo.h"

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace kiki::panel {

// Result texts of the table operations (empty means success).
QString tableFaultText(); // "テーブルファイルが異常です"

// Largest grid a table file may declare; a larger one is refused as damaged.
inline constexpr int64_t MaxCells = 10000;

class CPanelTable {
public:
    std::filesystem::path Folder;    // folder of the table file
    std::filesystem::path TablePath; // full path of the table file
    std::string BitmapName;          // CP932 file name of the bitmap, no folder
    int32_t ButtonWidth = 0;
    int32_t ButtonHeight = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    std::vector<CButtonInfo> Buttons; // Columns x Rows cells, row-major
    std::string OtherRemoconData;     // carried lines, each ended by "\n"

    // Reads a table file. Questions go to the message-box service with `parent` as owner.
    // Returns the empty text on success, else the message to show.
    QString ReadTable(const std::filesystem::path& path, QWidget* parent = nullptr);

    CButtonInfo& GetButton(int index) { return Buttons.at(static_cast<size_t>(index)); }
    const CButtonInfo& GetButton(int index) const { return Buttons.at(static_cast<size_t>(index)); }
    std::filesystem::path GetBitmapPath() const;
    int32_t GetButtonWidth() const { return ButtonWidth; }
    int32_t GetButtonHeight() const { return ButtonHeight; }
    int32_t GetColumns() const { return Columns; }
    int32_t GetRows() const { return Rows; }
};

// Whether a bitmap name read from a table file names a plain file in the same folder
// (no separator, not "." or "..", no drive prefix, no control character).
bool isPlainFileName(const std::string& cp932Name);

} // namespace kiki::panel
