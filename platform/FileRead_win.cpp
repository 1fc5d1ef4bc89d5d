#include "FileRead.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

namespace kiki::files {

ReadResult readRegularFile(const std::filesystem::path& path, int64_t maxBytes) {
    ReadResult r;
    r.status = readRegularFile(path, maxBytes, r.bytes);
    return r;
}

ReadStatus readRegularFile(const std::filesystem::path& path, int64_t maxBytes, QByteArray& bytes) {
    bytes.resize(0);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return ReadStatus::Missing;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return ReadStatus::NotAFile;
    }
    QFile file(QString::fromStdU16String(path.u16string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return ReadStatus::Unreadable;
    }
    if (file.size() > maxBytes) {
        return ReadStatus::TooLarge;
    }
    // One byte more than allowed shows a file that grew past the limit.
    bytes.resize(static_cast<qsizetype>(file.size()) + 1);
    qsizetype done = 0;
    for (;;) {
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
    if (done > maxBytes) {
        bytes.resize(0);
        return ReadStatus::TooLarge;
    }
    bytes.resize(done);
    return ReadStatus::Ok;
}

namespace {

// Opens a regular file for reading; the status says why not.
ReadStatus openRegular(const std::filesystem::path& path, QFile& file) {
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
    head.resize(static_cast<qsizetype>(n));
    *size = file.size();
    return ReadStatus::Ok;
}

Compared compareRegularFiles(const std::filesystem::path& a, const std::filesystem::path& b,
                             int64_t maxBytes) {
    QFile fa;
    QFile fb;
    if (openRegular(a, fa) != ReadStatus::Ok || openRegular(b, fb) != ReadStatus::Ok ||
        fa.size() > maxBytes || fb.size() > maxBytes) {
        return Compared::Unreadable;
    }
    if (fa.size() != fb.size()) {
        return Compared::Different;
    }
    constexpr qint64 Piece = 128 * 1024;
    std::vector<char> pa(Piece);
    std::vector<char> pb(Piece);
    for (;;) {
        const qint64 na = readFull(fa, pa.data(), Piece);
        const qint64 nb = readFull(fb, pb.data(), Piece);
        if (na < 0 || nb < 0) {
            return Compared::Unreadable;
        }
        if (na != nb || std::memcmp(pa.data(), pb.data(), static_cast<size_t>(na)) != 0) {
            return Compared::Different;
        }
        if (na == 0) {
            return Compared::Same;
        }
    }
}

} // namespace kiki::files
