#pragma once
// The panels of a folder as a whole: what would go wrong with them (lint) and which panel
// switches to which (the map). Reading asks nothing and writes nothing.
#include <QString>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace kiki::panel {

// One problem of a panel. code is a stable name for scripts, text is for people.
struct PanelProblem {
    QString panel; // table file name, as the folder spells it
    int cell = -1; // cell index, -1 when the problem is the panel's own
    QString code;
    QString text;
};

struct PanelSwitch {
    int cell = 0;
    QString target;     // the target's identifier as the cell names it
    QString targetFile; // the table file it names, as the folder spells it when it is there
    bool missing = false;
};

struct PanelEntry {
    QString file;       // 機器操作A.tbl
    QString identifier; // A
    bool read = false;  // whether the table file could be read at all
    int cells = 0;
    std::vector<PanelSwitch> switches; // in cell order
};

struct PanelSetReport {
    std::vector<PanelEntry> panels;     // in list order: names ignoring letter case
    std::vector<PanelProblem> problems; // by panel in list order, then by cell
    // What is worth knowing but wrong with nothing (a labels file that no longer belongs to
    // its bitmap): not counted among the problems. In the same order.
    std::vector<PanelProblem> notes;
    std::vector<PanelProblem> problemsOf(const QString& file) const;
};

// Whether a file name matches "機器操作?.tbl" as the Windows file list box matches it:
// letter case ignored, "?" exactly one character.
bool isPanelTableName(const QString& fileName);

// Checks every panel of folder; compares them with their published copies in
// publishFolder unless it is empty. Nothing when the folder cannot be listed (missing, no
// folder, unreadable): reason then says why. Nothing either once stop is set (looked at
// between panels), so that a check on a worker thread ends soon when it is not wanted.
std::optional<PanelSetReport> checkPanelSet(const QString& folder, const QString& publishFolder,
                                            QString* reason = nullptr,
                                            const std::atomic<bool>* stop = nullptr);

// Why a folder cannot be checked (missing, no folder, unreadable); empty when it can.
QString folderFault(const QString& folder);

} // namespace kiki::panel
