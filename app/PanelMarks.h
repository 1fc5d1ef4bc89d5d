#pragma once
// Marks the listed panels that have problems: an icon before the name (the name itself
// stays as it is) and the problems in the item's tooltip.
#include "PanelSet.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class QListWidget;
class QThread;

namespace kiki::app {

// The item data role holding the codes of a listed panel's problems (a QStringList).
inline constexpr int ProblemCodesRole = 0x0100 + 1; // Qt::UserRole + 1

// The item data role that is true on the rows of table files whose names are no UTF-8: they
// show the problem, and cannot be selected or opened.
inline constexpr int UnlistedNameRole = 0x0100 + 2; // Qt::UserRole + 2

// The side of the mark, small enough to keep the rows as high as the text.
inline constexpr int ProblemMarkSide = 12;

// The icon of a panel without problems: as large as the mark and blank, so that every name
// of the list starts at the same place.
QIcon noMarkIcon();

// Marks each item of list (a table file name) that report has problems for, and adds a row
// for each table file whose name is no UTF-8.
void markPanelProblems(QListWidget* list, const panel::PanelSetReport& report);

// Checks the panels on a worker thread and marks the list when the check is done, so that
// the list itself shows at once however many panels the folder holds. A new check
// supersedes the one still running; the list must not be refilled behind its back (start
// again after refilling it).
class PanelProblemMarker : public QObject {
    Q_OBJECT
public:
    explicit PanelProblemMarker(QListWidget* list);
    // Stops a check still running and waits for it.
    ~PanelProblemMarker() override;

    void start(const QString& workFolder, const QString& publishFolder);
    bool isChecking() const { return !running_.empty(); }

signals:
    // The marks of the latest check are on the list.
    void marked();

private:
    struct Run;
    void finished(Run* run);

    QPointer<QListWidget> list_;
    std::vector<std::shared_ptr<Run>> running_;
};

} // namespace kiki::app
