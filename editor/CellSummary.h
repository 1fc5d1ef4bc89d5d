#pragma once
// A short description of a cell's command, for the panel editor's tooltip.
#include <QString>

namespace kiki::panel {
class CButtonInfo;
}

namespace kiki::editor {

// Plain text, one fact a line: the command kind, then what the kind carries (relay number
// and action; learned codes, port, sending option and memo; target panel; command line).
QString cellSummary(const kiki::panel::CButtonInfo& cell);

} // namespace kiki::editor
