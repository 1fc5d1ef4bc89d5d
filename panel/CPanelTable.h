#pragma once
// A panel in memory: grid geometry, the names of its two files and one cell per button.
#include "CButtonInfo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QWidget;

namespace kiki::panel {

// Result texts of the table operations (empty means success).
QString tableFaultText(); // "テーブルファイルが異常です"

// Result texts of the bitmap check.
QString bitmapUnreadableText(); // "ＢＭＰファイルが読めません"
QString bitmapSizeText();       // "画像のサイズと合いません"
QString foreignCommandText();   // "機器操作以外のコマンドがありました"

// Whether a picture of the given size fits a grid of columns x rows cells of width x height
// pixels: each side may be one pixel off.
bool pictureFitsGrid(int64_t pictureWidth, int64_t pictureHeight, int64_t buttonWidth,
                     int64_t buttonHeight, int64_t columns, int64_t rows);

// Every external-program cell needs its own key letter of RemoconKeyAlphabet.
inline constexpr int MaxExternalPrograms = 62;
QString tooManyExternalProgramsText();

// Largest grid a table file may declare; a larger one is refused as damaged.
inline constexpr int64_t MaxCells = 10000;

// Largest table file read, and the most text a table takes from one: the largest panel the
// format holds is under 2 MiB. A larger file is refused as damaged before it is read.
inline constexpr int64_t MaxTableFileBytes = 8LL * 1024 * 1024;

// What a read saw in a table file beyond the panel it made, for the checks of a folder.
struct TableReadNotes {
    // The two-byte keys of the value lines in the Buffalo sections, whether a cell has the
    // key or not, up to where reading stopped.
    std::set<std::string> keysWithLines;
};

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
    std::string OtherRemoconData;     // carried lines, each ended by "\n"; never blank
    // The table file's bytes as ReadTable read them or WriteTable last wrote them; nothing when
    // the table did not come from a file. A file that no longer holds them was changed by
    // someone else, and writing over it is asked first. The bytes themselves rather than a
    // digest: comparing megabytes costs far less than hashing them, and they are shared, not
    // copied, with what was read or written.
    std::optional<QByteArray> DiskBytes;
    // The same for the bitmap, from when the editor loaded it or WriteTable last wrote it: the
    // bitmap may be shared with another panel, whose editor writes its labels into it.
    std::optional<QByteArray> BitmapDiskBytes;

    // Reads a table file. Questions go to the message-box service with `parent` as owner.
    // Returns the empty text on success, else the message to show. A path that is no
    // regular file, cannot be read or holds more than MaxTableFileBytes fails the read.
    QString ReadTable(const std::filesystem::path& path, QWidget* parent = nullptr);
    // The same read of a table file's bytes already in memory; path names the file (its
    // folder is where the bitmap is looked for). notes, when given, gets what the read saw.
    QString ReadTableData(const std::filesystem::path& path, std::string_view data,
                          QWidget* parent = nullptr, TableReadNotes* notes = nullptr);

    // Checks the panel bitmap against the grid, screens the cell codes (asking whether
    // foreign ones may be dropped) and tidies every cell. Empty text on success.
    QString CheckBitmap(QWidget* parent = nullptr);

    // The table file in its canonical form, CR LF line ends. The codes the cells get with
    // their fresh key letters go to newCodes (one per cell, row-major); the table itself is
    // not changed. Nothing when the panel cannot be written: more external-program cells
    // than key letters, or a grid that does not match Columns x Rows.
    std::optional<std::string> TableText(std::vector<CellCode>* newCodes = nullptr) const;
    int ExternalProgramCount() const;

    // Saves the picture as the bitmap in the work folder and the table file at TablePath,
    // both replaced atomically (both or neither), then offers to publish them. Only a file
    // whose bytes change is written: pictureChanged false says the picture is the one last
    // read or saved, and its bitmap is then neither encoded nor rewritten (unless the file has
    // gone); a published copy that already holds the work file's bytes is left untouched. A
    // file whose name differs only in letter case is replaced, as on Windows, rather than
    // joined by a second one. True when the work-folder files hold the panel; every failure
    // is shown to the user and leaves the table as it was. Only the key letters of the
    // external-program cells change. afterWrite, when given, runs once both work-folder files
    // hold the panel, before the question about publishing.
    bool WriteTable(QWidget* owner, const QImage& picture, bool pictureChanged = true,
                    const std::function<void()>& afterWrite = {});

    CButtonInfo& GetButton(int index) { return Buttons.at(static_cast<size_t>(index)); }
    const CButtonInfo& GetButton(int index) const { return Buttons.at(static_cast<size_t>(index)); }
    // Folder / BitmapName; when no file has exactly that name, the one file of the folder
    // whose name differs only in letter case, as Windows finds it.
    std::filesystem::path GetBitmapPath() const;
    int32_t GetButtonWidth() const { return ButtonWidth; }
    int32_t GetButtonHeight() const { return ButtonHeight; }
    int32_t GetColumns() const { return Columns; }
    int32_t GetRows() const { return Rows; }
};

// Whether a bitmap name read from a table file names a plain file in the same folder
// (no separator, not "." or "..", no drive prefix, no control character, at most 255
// characters, no Windows device name such as CON or COM3).
bool isPlainFileName(const std::string& cp932Name);

} // namespace kiki::panel
