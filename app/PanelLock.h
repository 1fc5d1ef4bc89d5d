#pragma once
// A panel open in the editor is locked by lock files beside its table file and its bitmap
// (which another panel may share), so that a second copy of the program cannot open it and
// overwrite the first one's work. A lock left by a process that has died, or one that
// cannot be read (a power cut between making the file and writing it), is taken over; a lock
// made on another computer (a shared folder) is taken over only when the user says so.
#include <QString>
#include <memory>

class QWidget;

namespace kiki::app {

class PanelLock {
public:
    // Tries to lock the panel whose table file is tablePath. settle() tells the outcome.
    explicit PanelLock(const QString& tablePath);
    ~PanelLock();
    PanelLock(const PanelLock&) = delete;
    PanelLock& operator=(const PanelLock&) = delete;

    // Locks the panel's bitmap as well; settle() then covers both.
    void lockBitmap(const QString& bitmapPath);

    // Deals with a lock that another program holds: one on this computer is reported and
    // refuses the panel; one from another computer is asked about, naming that computer, the
    // lock's age and its file, and taken over on Yes. True when the panel may be opened.
    // Where no lock file can be made (a read-only folder) the panel opens without one.
    bool settle(QWidget* owner);

    // The lock file of a table file or bitmap.
    static QString lockPath(const QString& filePath);

private:
    struct Lock;
    std::unique_ptr<Lock> table_;
    std::unique_ptr<Lock> bitmap_;
};

} // namespace kiki::app
