#pragma once
// Marks the listed panels that have problems: an icon before the name (the name itself
// stays as it is) and the problems in the item's tooltip.
#include <QString>

class QListWidget;

namespace kiki::app {

// The item data role holding the codes of a listed panel's problems (a QStringList).
inline constexpr int ProblemCodesRole = 0x0100 + 1; // Qt::UserRole + 1

// Checks the panels of workFolder against their published copies in publishFolder and
// marks each item of list (a table file name of workFolder) that has problems.
void markPanelProblems(QListWidget* list, const QString& workFolder, const QString& publishFolder);

} // namespace kiki::app
