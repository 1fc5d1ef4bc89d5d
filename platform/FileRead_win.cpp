/*
 * Reads and compares regular files through QFile, for Windows. Each public function opens its
 * files with openRegular, which turns a failure into a status, and then checks the size against
 * maxBytes before it reads. The whole-file read grows its own buffer, while the head read and the
 * piecewise comparisons go through readFull. Files close when their QFile goes out of scope, on
 * early returns too.
 */
#include "FileRead.h"

#include "FileCompare.h"

#include <QFile>
#include <algorithm>
#include <system_error>

namespace kiki::files {

namespace {

// Opens a regular file for reading; the status says why not.
ReadStatus openRegular(const std::filesystem::path& path, QFile& file) {
    // With an error_code the query does not throw; a query that fails counts as Missing.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return ReadStatus::Missing;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return ReadStatus::NotAFile;
    }
    file.setFileName(QString::fromStdU16String(path.u16string()));
    return file.open(QIODevice::ReadOnly) ? ReadStatus::Ok : ReadStatus::Unreadable;
}

// Reads up to n bytes, fewer only at the end of the file; -1 on a read error.
qint64 readFull(QFile& file, char* to, qint64 n) {
    // One read may give fewer bytes than asked. comparePieces takes pieces of unequal length as a
    // difference, so a piece must be filled unless the file ends.
    qint64 done = 0;
    while (done < n) {
        const qint64 got = file.read(to + done, n - done);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

} // namespace

ReadStatus readRegularFile(const std::filesystem::path& path, int64_t maxBytes, QByteArray& bytes) {
    bytes.resize(0);
    QFile file;
    if (const ReadStatus status = openRegular(path, file); status != ReadStatus::Ok) {
        return status;
    }
    if (file.size() > maxBytes) {
        return ReadStatus::TooLarge;
    }
    // One byte more than allowed shows a file that grew past the limit.
    bytes.resize(static_cast<qsizetype>(file.size()) + 1);
    qsizetype done = 0;
    for (;;) {
        // A full buffer means the file outgrew its size. With size and limit both 10 the buffer
        // holds 11: an eleventh byte gives TooLarge, while under a limit of 100 reading goes on.
        if (done == bytes.size()) {
            if (done > maxBytes) {
                bytes.resize(0);
                return ReadStatus::TooLarge;
            }
            bytes.resize(done + 4096);
        }
        const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            bytes.resize(0);
            return ReadStatus::Unreadable;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<qsizetype>(n);
    }
    // The end can come before a grown buffer fills: with size 5 and limit 10, 6 bytes become 4102,
    // and a file ending at 50 is caught only here.
    if (done > maxBytes) {
        bytes.resize(0);
        return ReadStatus::TooLarge;
    }
    bytes.resize(done);
    return ReadStatus::Ok;
}

ReadStatus readRegularFileHead(const std::filesystem::path& path, int64_t maxHead, int64_t maxBytes,
                               QByteArray& head, int64_t* size) {
    head.resize(0);
    QFile file;
    const ReadStatus status = openRegular(path, file);
    if (status != ReadStatus::Ok) {
        return status;
    }
    if (file.size() > maxBytes) {
        return ReadStatus::TooLarge;
    }
    head.resize(static_cast<qsizetype>(std::min<int64_t>(maxHead, file.size())));
    const qint64 n = readFull(file, head.data(), head.size());
    if (n < 0) {
        head.resize(0);
        return ReadStatus::Unreadable;
    }
    // Fewer bytes arrive if the file shrank after its size was taken.
    head.resize(static_cast<qsizetype>(n));
    *size = file.size();
    return ReadStatus::Ok;
}

Holds fileHolds(const std::filesystem::path& path, int64_t maxBytes, QByteArrayView first,
                QByteArrayView second) {
    QFile file;
    if (const ReadStatus status = openRegular(path, file); status != ReadStatus::Ok) {
        return Holds{status};
    }
    if (file.size() > maxBytes) {
        return Holds{ReadStatus::TooLarge};
    }
    return holdsPieces([&file](char* to, qint64 n) { return readFull(file, to, n); }, file.size(),
                       first, second);
}

Compared compareRegularFiles(const std::filesystem::path& a, const std::filesystem::path& b,
                             int64_t maxBytes) {
    QFile fa;
    QFile fb;
    if (openRegular(a, fa) != ReadStatus::Ok || openRegular(b, fb) != ReadStatus::Ok ||
        fa.size() > maxBytes || fb.size() > maxBytes) {
        return Compared::Unreadable;
    }
    // Unequal sizes settle the answer without reading any content.
    if (fa.size() != fb.size()) {
        return Compared::Different;
    }
    return comparePieces([&fa](char* to, qint64 n) { return readFull(fa, to, n); },
                         [&fb](char* to, qint64 n) { return readFull(fb, to, n); });
}

} // namespace kiki::files
