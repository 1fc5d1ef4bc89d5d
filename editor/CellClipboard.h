#pragma once
// One cell's command on the system clipboard, so that it pastes into another cell, another
// panel or another running copy of the program. The data is the cell as table-file lines,
// CP932 with CR LF as the file has them, under a MIME type of our own, beside plain text
// saying what the cell does for any other program:
//   the four code bytes
//   learned remote:   "    KK='memo", "    KK=SendPort" + port name, "    KK=" + each text
//   external program: "0=" + the command line
// A paste goes through the rules of 登録 for the cell it lands in.
#include "CButtonInfo.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QByteArray;
class QMimeData;

namespace kiki::panel {
class CPanelTable;
}

namespace kiki::editor {

inline constexpr char CellMimeType[] = "application/x-kikipanel-cell";

// A cell's command as the clipboard carries it.
struct CellClip {
    kiki::panel::CellCode code{' ', ' ', ' ', ' '};
    std::string memo;               // learned remote
    int port = 0;                   // learned remote, 0 to 3
    std::vector<std::string> texts; // learned remote: memo, TAB, code each
    std::string command;            // external program
};

QByteArray encodeCell(const kiki::panel::CButtonInfo& cell);
// Nothing when the bytes are not a cell as encodeCell writes one.
std::optional<CellClip> decodeCell(const QByteArray& bytes);

// Both forms of the cell, ready for the clipboard.
std::unique_ptr<QMimeData> cellMimeData(const kiki::panel::CButtonInfo& cell);

// The cell a clipboard's data holds; or, with nothing set, the message telling why it
// cannot be pasted (nothing there, another program's data, damaged data).
struct ClipboardCell {
    std::optional<CellClip> clip;
    QString refusal;
};
ClipboardCell clipboardCell(const QMimeData* data);

// Gives target the clipped command by the rules of 登録, as if it had been chosen in the
// command editor on that cell and registered: the same checks, the same bytes. Returns the
// refusal, with target left as it was, or the empty text.
QString registerClip(const CellClip& clip, const kiki::panel::CPanelTable& table,
                     kiki::panel::CButtonInfo& target);

} // namespace kiki::editor
