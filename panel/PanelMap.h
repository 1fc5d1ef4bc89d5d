#pragma once
// The panels of a folder drawn as a map of their switches, and the escaping its text needs.
#include "PanelSet.h"

#include <QString>
#include <string>

namespace kiki::panel {

// The text with each C0 control character written as \xNN, for output read by people
// and by programs that refuse them (dot refuses a NUL).
QString withControlsEscaped(const QString& text);

// The panels and their switches as a Graphviz graph (UTF-8); control characters of the
// panels' names escaped.
std::string panelMapDot(const PanelSetReport& report);

} // namespace kiki::panel
