#include "FileRead.h"

#include <QFile>
#include <system_error>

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

} // namespace kiki::files
