#pragma once
// A short description of a cell's command, for the panel editor's tooltip; the words live
// with the panel, where the CLI's text view and diff use them too.
#include "CellWords.h"

namespace kiki::editor {

using kiki::panel::cellSummary;

} // namespace kiki::editor
