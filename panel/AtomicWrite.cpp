#include "AtomicWrite.h"

#include "BmpFile.h"
#include "FileRead.h"
#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <optional>
#include <utility>

namespace kiki::panel {
namespace {

// The largest file publishing copies: a panel bitmap (the table file is far smaller).
constexpr int64_t MaxCopyBytes = MaxBitmapBytes + 65536;

struct WriteFault {
    int writesToPass = 0;
    qint64 bytesBeforeFailure = 0;
};
std::optional<WriteFault> pendingFault;

struct RenameRefusal {
    int renamesToPass = 0;
    int count = 0;
};
std::optional<RenameRefusal> pendingRefusal;

// Whether the rename about to be made is to be refused.
bool takeRenameRefusal() {
    if (!pendingRefusal) {
        return false;
    }
    if (pendingRefusal->renamesToPass > 0) {
        --pendingRefusal->renamesToPass;
        return false;
    }
    if (--pendingRefusal->count <= 0) {
        pendingRefusal.reset();
    }
    return true;
}

// The byte budget of the current write when a fault fires in it.
std::optional<qint64> takeFaultBudget() {
    if (!pendingFault) {
        return std::nullopt;
    }
    if (pendingFault->writesToPass > 0) {
        --pendingFault->writesToPass;
        return std::nullopt;
    }
    const qint64 budget = pendingFault->bytesBeforeFailure;
    pendingFault.reset();
    return budget;
}

// Gives the reason to the caller that asked for it; always false.
bool failWith(QString* error, const QString& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

// A symbolic link (or a Windows junction) in the target's place would send the write to
// wherever it points, which may be another user's or another program's file: the link is
// refused, never followed nor replaced.
bool refuseLink(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.isJunction()) {
        return true;
    }
    return failWith(error, linkRefusedText(path, info.symLinkTarget()));
}

} // namespace

QString linkRefusedText(const QString& path, const QString& target) {
    return QStringLiteral(u"「%1」はリンクです（リンク先：%2）。リンクを通しては書き込みません。")
        .arg(QDir::toNativeSeparators(path),
             target.isEmpty() ? QStringLiteral("?") : QDir::toNativeSeparators(target));
}

void injectWriteFault(int writesToPass, qint64 bytesBeforeFailure) {
    pendingFault = WriteFault{writesToPass, bytesBeforeFailure};
}

void clearWriteFault() {
    pendingFault.reset();
    pendingRefusal.reset();
}

void injectRenameRefusal(int renamesToPass, int count) {
    pendingRefusal = RenameRefusal{renamesToPass, count};
}

namespace {

// Writes all of data to an open device, in chunks, obeying an injected fault.
bool writeAll(QIODevice& file, QByteArrayView data, QString* error) {
    const std::optional<qint64> budget = takeFaultBudget();
    constexpr qint64 Chunk = 64 * 1024;
    qint64 done = 0;
    while (done < data.size()) {
        qint64 n = std::min(Chunk, data.size() - done);
        if (budget) {
            n = std::min(n, *budget - done);
            if (n <= 0) {
                return failWith(error, QStringLiteral("No space left on device (injected)"));
            }
        }
        const qint64 written = file.write(data.constData() + done, n);
        if (written <= 0) {
            return failWith(error, file.errorString());
        }
        done += written;
    }
    return true;
}

// Fills a temporary file of the target's folder; nothing is replaced yet.
bool writeTemporary(QSaveFile& file, QByteArrayView data, QString* error) {
    if (!refuseLink(file.fileName(), error)) {
        return false;
    }
    if (!file.open(QIODevice::WriteOnly)) {
        return failWith(error, file.errorString());
    }
    if (!writeAll(file, data, error)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

// Writes data over the target itself, keeping the file (and whoever holds it open).
bool writeInPlace(const QString& path, QByteArrayView data, QString* error) {
    if (!refuseLink(path, error)) {
        return false;
    }
    // Only a regular file, or none: a FIFO would wait for a reader.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        return failWith(error, QStringLiteral("Not a regular file"));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return failWith(error, file.errorString());
    }
    if (!writeAll(file, data, error)) {
        return false;
    }
    if (!file.flush()) {
        return failWith(error, file.errorString());
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        return failWith(error, file.errorString());
    }
    return true;
}

// Puts a complete temporary file in the place of its target. When the rename is refused
// and `how` allows it, the content is written into the target instead; old is the target's
// previous content, which goes back when that write fails half way.
bool replaceTarget(QSaveFile& file, const FileContent& content, Replace how,
                   const std::optional<QByteArray>& old, QString* error) {
    QString reason;
    if (takeRenameRefusal()) {
        file.cancelWriting();
        reason = QStringLiteral("Access denied (injected)");
    } else if (file.commit()) {
        return true;
    } else {
        reason = file.errorString();
    }
    if (how == Replace::ByRename) {
        return failWith(error, reason);
    }
    QString inPlaceReason;
    if (writeInPlace(content.path, content.data, &inPlaceReason)) {
        return true;
    }
    if (old) {
        writeInPlace(content.path, *old, nullptr);
    }
    return failWith(error, reason + u'\n' + inPlaceReason);
}

// The current content of a target; nothing when it is missing or cannot be read. It is kept
// only in case a replace must be undone: read into storage kept from one write to the next
// (one per target of a pair), since a fresh buffer of a picture's megabytes costs more to
// fault in than to fill. A content shared still when it is read again is copied, not reused.
std::optional<QByteArray> currentContent(const QString& path, int slot) {
    constexpr qsizetype KeptBytes = 64 * 1024 * 1024;
    thread_local QByteArray kept[2];
    QByteArray& bytes = kept[slot];
    const files::ReadStatus status =
        files::readRegularFile(folders::toPath(path), MaxCopyBytes, bytes);
    if (status != files::ReadStatus::Ok) {
        return std::nullopt;
    }
    if (bytes.capacity() > KeptBytes) {
        return std::exchange(bytes, QByteArray());
    }
    return bytes;
}

} // namespace

bool writeFileAtomically(const QString& path, QByteArrayView data, QString* error) {
    return writeFile({path, data}, Replace::ByRename, error);
}

bool writeFile(const FileContent& content, Replace how, QString* error) {
    QSaveFile file(content.path);
    if (!writeTemporary(file, content.data, error)) {
        return false;
    }
    const std::optional<QByteArray> old =
        how == Replace::ByRenameOrInPlace ? currentContent(content.path, 0) : std::nullopt;
    return replaceTarget(file, content, how, old, error);
}

bool writeFilePair(const FileContent& first, const FileContent& second, Replace how, QString* error,
                   QString* failedPath) {
    const auto fail = [&](const QString& path) {
        if (failedPath) {
            *failedPath = path;
        }
        return false;
    };
    QSaveFile firstFile(first.path);
    QSaveFile secondFile(second.path);
    if (!writeTemporary(firstFile, first.data, error)) {
        return fail(first.path);
    }
    if (!writeTemporary(secondFile, second.data, error)) {
        firstFile.cancelWriting();
        return fail(second.path);
    }
    // What goes back when the second file cannot follow the first.
    const bool firstExisted = QFileInfo::exists(first.path);
    const std::optional<QByteArray> firstOld = currentContent(first.path, 0);
    const std::optional<QByteArray> secondOld =
        how == Replace::ByRenameOrInPlace ? currentContent(second.path, 1) : std::nullopt;
    if (!replaceTarget(firstFile, first, how, firstOld, error)) {
        secondFile.cancelWriting();
        return fail(first.path);
    }
    if (!replaceTarget(secondFile, second, how, secondOld, error)) {
        if (firstOld) {
            QSaveFile back(first.path);
            if (!back.open(QIODevice::WriteOnly) || back.write(*firstOld) != firstOld->size() ||
                !back.commit()) {
                back.cancelWriting();
                if (how == Replace::ByRenameOrInPlace) {
                    writeInPlace(first.path, *firstOld, nullptr);
                }
            }
        } else if (!firstExisted) {
            QFile::remove(first.path);
        }
        return fail(second.path);
    }
    return true;
}

bool copyFileAtomically(const QString& from, const QString& to, QString* error) {
    const files::ReadResult r = files::readRegularFile(folders::toPath(from), MaxCopyBytes);
    switch (r.status) {
    case files::ReadStatus::Ok:
        return writeFileAtomically(to, r.bytes, error);
    case files::ReadStatus::Missing:
        return failWith(error, QStringLiteral("No such file"));
    case files::ReadStatus::NotAFile:
        return failWith(error, QStringLiteral("Not a regular file"));
    case files::ReadStatus::TooLarge:
        return failWith(error, QStringLiteral("File too large"));
    case files::ReadStatus::Unreadable:
        break;
    }
    return failWith(error, QStringLiteral("Cannot read the file"));
}

} // namespace kiki::panel
