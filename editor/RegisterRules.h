#pragma once
// What 登録 lets into a cell, shared by the command editor and a pasted cell: the format's
// text limits, the learned-code text's two parts, and the refusals that do not depend on
// which window the command came from.
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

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

} // namespace kiki::editor
