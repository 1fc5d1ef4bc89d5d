#pragma once
// The panel editor's keys, as its key help (F1) lists them.
#include <QString>
#include <vector>

class QWidget;

namespace kiki::editor {

struct EditorKey {
    QString keys;
    QString action;
};
const std::vector<EditorKey>& panelEditorKeys();

// One key a line: the keys, then what they do.
QString panelEditorKeysText();
// What the window's tooltip says of its keys.
QString panelEditorKeysHint();

// F1 anywhere in window shows the key help over it.
void installPanelEditorKeyHelp(QWidget* window);

} // namespace kiki::editor
