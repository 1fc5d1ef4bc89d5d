#pragma once
// Files replaced as a whole: the new content goes to a temporary file in the target folder,
// which is renamed over the target only once it is complete. A crash, a full disk or a failed
// write leaves the previous file as it was.
#include <QByteArrayView>
#include <QString>

namespace kiki::panel {

// No write goes through a symbolic link or junction standing in a target's place: such a
// target fails with this reason, naming the link and where it points.
QString linkRefusedText(const QString& path, const QString& target);

// Writes data to path, replacing the file there. On failure returns false and, when error is
// given, a short description of what went wrong (the system's own text).
bool writeFileAtomically(const QString& path, QByteArrayView data, QString* error = nullptr);

// Copies from one file to another through writeFileAtomically. Only a regular file no larger
// than the largest panel bitmap is copied (a FIFO or a folder is refused, never waited on).
bool copyFileAtomically(const QString& from, const QString& to, QString* error = nullptr);

// One file of a pair and its new content.
struct FileContent {
    QString path;
    QByteArrayView data;
};

// How a complete temporary file takes the place of its target.
enum class Replace {
    ByRename,          // only by rename: the target is always whole, old or new
    ByRenameOrInPlace, // when the rename is refused (Windows, while another program holds
                       // the target open without delete sharing), by writing into it
};

// Writes one file as writeFileAtomically does, replacing its target as `how` says.
bool writeFile(const FileContent& content, Replace how, QString* error = nullptr);

// Writes two files that belong together (a panel's bitmap and table file) so that both are
// replaced or neither: both go to temporary files first and replace their targets only when
// both are complete; when the second cannot replace its target, the first target gets its
// old content back (or goes again, when it was new). On failure returns false with the
// reason and the path of the file that failed.
bool writeFilePair(const FileContent& first, const FileContent& second, Replace how,
                   QString* error = nullptr, QString* failedPath = nullptr);

// A test hook in the spirit of a failing device: the write after the next `writesToPass`
// successful ones stops after `bytesBeforeFailure` bytes, as a full disk would stop it.
// Cleared by clearWriteFault() or when the fault has fired.
void injectWriteFault(int writesToPass, qint64 bytesBeforeFailure);
void clearWriteFault();
// The next `count` replacements by rename after `renamesToPass` successful ones are refused,
// as Windows refuses them while another program holds the target. Cleared with the above.
void injectRenameRefusal(int renamesToPass, int count = 1);

} // namespace kiki::panel
