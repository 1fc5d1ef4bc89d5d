#pragma once
// The user's guide (docs/guide, rendered to one HTML file at build time), opened in the
// system's browser from the main window.
#include <QString>
#include <QStringList>

class QWidget;

namespace kiki {

// The guide's file name wherever it is installed.
inline constexpr char GuideFileName[] = "kikipanel-guide.html";

// Where the guide may lie for a program in programDir, in the order looked at: beside the
// program (the Windows folder), the installation's share/kikipanel (where it is installed) and
// share/doc/kikipanel (programDir being its bin), then buildTreeGuide (this build's own copy)
// when given.
QStringList guideCandidates(const QString& programDir, const QString& buildTreeGuide);

// The first candidate that is a file, or an empty text.
QString findGuide(const QString& programDir, const QString& buildTreeGuide);

// The guide of this program (applicationDirPath, this build's copy).
QString findGuide();

// Asks the system to open the guide in the browser; tells the user in a message box when
// there is no guide or the system could not open it. True when it was handed over.
bool openGuide(QWidget* parent);

// The folder the program is taken to run from; empty (the default) for
// QCoreApplication::applicationDirPath(). Tests point it into a scratch installation and
// can leave the build tree's copy out.
void setGuideProgramDir(const QString& dir, bool useBuildTree);

} // namespace kiki
