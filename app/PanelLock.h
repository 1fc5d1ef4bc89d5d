#pragma once
// A panel open in the editor is locked by a lock file beside its table file, so that a
// second copy of the program cannot open it and overwrite the first one's work. A lock left
// by a process that has died is taken over.
#include <QString>
#include <memory>

class QLockFile;

namespace kiki::app {

class PanelLock {
public:
    // Tries to lock the panel whose table file is tablePath. held() tells the outcome.
    explicit PanelLock(const QString& tablePath);
    ~PanelLock();
    PanelLock(const PanelLock&) = delete;
    PanelLock& operator=(const PanelLock&) = delete;

    // True when another running program holds the panel. Nothing else refuses the panel:
    // where no lock file can be made (a read-only folder) the panel opens without one.
    bool heldElsewhere() const { return heldElsewhere_; }
    // The message that says who holds the panel.
    QString heldMessage() const { return message_; }

    // The lock file of a table file.
    static QString lockPath(const QString& tablePath);

private:
    std::unique_ptr<QLockFile> lock_;
    bool heldElsewhere_ = false;
    QString message_;
};

} // namespace kiki::app
