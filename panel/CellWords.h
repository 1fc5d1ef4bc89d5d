#pragma once
// A cell's command in words: what the panel editor's tooltip says, what the clipboard gives
// other programs, and what the table's text view and diff print.
#include <QString>

namespace kiki::panel {

class CButtonInfo;

// Plain text, one fact a line: the command kind, then what the kind carries (relay number
// and action; learned codes, port, sending option and memo; target panel; command line).
QString cellSummary(const CButtonInfo& cell);

// A few words for a list of changes: なし, リレー3, 学習コード2個, 切替 B, 外部プログラム, 閉じる.
QString cellShortWords(const CButtonInfo& cell);

} // namespace kiki::panel
