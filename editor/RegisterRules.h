#pragma once
// What 登録 lets into a cell, shared by the command editor and a pasted cell: the format's
// text limits, the learned-code text's two parts, and the refusals that do not depend on
// which window the command came from.
#include "TypedText.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiki::panel {
class CButtonInfo;
class CPanelTable;
} // namespace kiki::panel

namespace kiki::editor {

// Line limits of the table file (998 bytes a line) for what a cell stores: the cell memo
// follows "    KK='", a learned-code text "    KK=", a command line "K=".
inline constexpr size_t MaxCellMemoBytes = 990;
inline constexpr size_t MaxLearnedTextBytes = 991; // row memo + TAB + code
inline constexpr size_t MaxCommandLineBytes = 996;
// A code text shorter than this was never learned.
inline constexpr size_t MinCodeTextBytes = 50;

// The memo and the code of a stored learned-code text: the text splits at TAB bytes into
// its non-empty pieces. A text that begins with a TAB has no memo; otherwise the memo is
// the first piece and the code the next. Pieces after the code are not used.
std::pair<std::string, std::string> splitLearnedText(std::string_view text);

QString noCodesText();       // "リモコン送信データがありません"
QString unlearnedCodeText(); // "送信データが学習されていないものがあります。"
QString tooManyCodesText(int count);
QString panelCodeMissingText();
QString panelCodeRefusedText(const QString& name);

// Whether the panel a switch names (its code, one character) has its table file in the
// work folder, found in any letter case as the host finds it on Windows.
bool panelExists(const QString& code);
// Said after a switch to a panel that has not been made yet: "（まだありません）".
QString notYetText();

// The refusal of a learned-remote command in the cell at index (no key starting with a
// digit exists from 160 on), or the empty text.
QString learnedRemoteIndexRefusal(int index);

// The refusal of an external program in cell, when the panel's other cells already hold as
// many as it may have; the empty text otherwise. A cell that holds one itself is not
// counted twice.
QString externalProgramRefusal(const kiki::panel::CPanelTable& table,
                               const kiki::panel::CButtonInfo& cell);

// The relay number a cell's byte stands for: '0'-'9' 0 to 9, 'A'-'V' 10 to 31.
QString relayNumberText(char byte);

// A text on its way into a cell: typed in a window (converted by the TypedText that loaded
// the field, so that an unedited field keeps its bytes), or bytes already (a pasted cell,
// judged as if loaded into a field and left unedited).
class CellText {
public:
    CellText() = default;
    static CellText typed(const TypedText& field, const QString& shown);
    static CellText bytes(const std::string& cp932);
    // The bytes to store, or the refusal by the field's rules.
    QString encode(const TypedText::Rules& rules, std::string& out) const;

private:
    const TypedText* field_ = nullptr;
    QString shown_;
    std::string bytes_;
};

// A command as 登録 receives it, from the command editor's fields or a pasted cell.
struct CellCommand {
    char kind = ' '; // the first byte of the cell code: ' ', 'Q', '#', 'G', 'R' or 'X'
    // Learned remote: the cell memo, the output port, the rows, and the sending option
    // asked for (' ', '+' repeat, '-' held down, 'N' wait for the next button), which is
    // kept only where the number of rows allows it.
    CellText memo;
    int port = 0;
    struct Row {
        CellText memo;
        std::string code;
    };
    std::vector<Row> rows;
    char option = ' ';
    QString panelName;   // panel switch: the identifier as shown
    CellText command;    // external program: the command line
    QString relayNumber; // relay: the number as shown (nothing reads as 0)
    char relayAction = '&';
};

// Why 登録 refused, and the field where the user mends it.
struct StoreRefusal {
    enum class Field { None, Memo, RowMemo, RowCode, PanelName, Command, RelayNumber };
    QString text; // empty: stored
    Field field = Field::None;
    int row = -1; // for RowMemo and RowCode

    explicit operator bool() const { return !text.isEmpty(); }
};

// 登録: checks the command against every rule for the cell it goes into, then stores it
// there. A refusal leaves the cell as it was. table is the cell's panel, for the limits that
// count other cells (none when the cell stands alone).
StoreRefusal storeCommand(const CellCommand& command, const kiki::panel::CPanelTable* table,
                          kiki::panel::CButtonInfo& cell);

} // namespace kiki::editor
