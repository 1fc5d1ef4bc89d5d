#include "AtomicWrite.h"

#include "BmpFile.h"
#include "FileRead.h"
#include "Folders.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <optional>

namespace kiki::panel {
namespace {

// The largest file publishing copies: a panel bitmap (the table file is far smaller).
constexpr int64_t MaxCopyBytes = MaxBitmapBytes + 65536;

struct WriteFault {
    int writesToPass = 0;
    qint64 bytesBeforeFailure = 0;
};
std::optional<WriteFault> pendingFault;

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

} // namespace

void injectWriteFault(int writesToPass, qint64 bytesBeforeFailure) {
    pendingFault = WriteFault{writesToPass, bytesBeforeFailure};
}

void clearWriteFault() {
    pendingFault.reset();
}

bool writeFileAtomically(const QString& path, QByteArrayView data, QString* error) {
    const std::optional<qint64> budget = takeFaultBudget();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failWith(error, file.errorString());
    }
    constexpr qint64 Chunk = 64 * 1024;
    qint64 done = 0;
    while (done < data.size()) {
        qint64 n = std::min(Chunk, data.size() - done);
        if (budget) {
            n = std::min(n, *budget - done);
            if (n <= 0) {
                file.cancelWriting();
                return failWith(error, QStringLiteral("No space left on device (injected)"));
            }
        }
        const qint64 written = file.write(data.constData() + done, n);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return failWith(error, reason);
        }
        done += written;
    }
    if (!file.commit()) {
        return failWith(error, file.errorString());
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
