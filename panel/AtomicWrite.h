#pragma once
// Files replaced as a whole: the new content goes to a temporary file in the target folder,
// which is renamed over the target only once it is complete. A crash, a full disk or a failed
// write leaves the previous file as it was.
#include <QByteArrayView>
#include <QString>

namespace kiki::panel {

// Writes data to path, replacing the file there. On failure returns false and, when error is
// given, a short description of what went wrong (the system's own text).
bool writeFileAtomically(const QString& path, QByteArrayView data, QString* error = nullptr);

// Copies from one file to another through writeFileAtomically. Only a regular file no larger
// than the largest panel bitmap is copied (a FIFO or a folder is refused, never waited on).
bool copyFileAtomically(const QString& from, const QString& to, QString* error = nullptr);

// A test hook in the spirit of a failing device: the write after the next `writesToPass`
// successful ones stops after `bytesBeforeFailure` bytes, as a full disk would stop it.
// Cleared by clearWriteFault() or when the fault has fired.
void injectWriteFault(int writesToPass, qint64 bytesBeforeFailure);
void clearWriteFault();

} // namespace kiki::panel
