#pragma once
// Opening a panel by the path of its table file (from the command line or from another
// start of the program). Saving writes to the work folder, so a panel from elsewhere is
// copied into it first, with the user's consent.
#include <QString>

class QWidget;

namespace kiki::panel {
class CPanelTable;
}

namespace kiki::app {

// Whether the file lies directly in the folder. The folders are compared as the file system
// sees them (the same folder through another spelling, letter case where the file system
// ignores it, a link), not as texts.
bool isDirectlyIn(const QString& filePath, const QString& folder);

// The message for a file whose name names no panel (機器操作 + one letter or digit + .tbl).
QString notAPanelFileText(const QString& fileName);

// Copies a panel that was read from outside the work folder into it: asks first (and again
// before it would replace a panel or a bitmap of the same name), then writes the table file
// and the bitmap together, both or neither, and points the table at its new place. The caller
// holds the lock of targetTablePath(). False when the user said No or the copy failed (the
// failure has been shown); nothing was written then.
class PanelCopy {
public:
    PanelCopy(const kiki::panel::CPanelTable& table, const QString& sourceTablePath,
              const QString& workFolder);

    // Where the table file will be: its name as the work folder already spells it, if it
    // holds one that differs only in letter case.
    QString targetTablePath() const { return targetTable_; }
    // Where the bitmap will be, likewise.
    QString targetBitmapPath() const { return targetBitmap_; }

    // The two questions; true when the user agreed to everything asked.
    bool ask(QWidget* owner) const;
    // The copy itself; on success the table names its new place.
    bool copy(QWidget* owner, kiki::panel::CPanelTable& table) const;

private:
    QString sourceTable_;
    QString sourceBitmap_;
    QString bitmapName_;
    QString workFolder_;
    QString targetTable_;
    QString targetBitmap_;
};

} // namespace kiki::app
