#include "FileRead.h"

#include <QFile>
#include <system_error>

namespace kiki::files {

ReadResult readRegularFile(const std::filesystem::path& path, int64_t maxBytes) {
    ReadResult r;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        r.status = ReadStatus::Missing;
        return r;
    }
    if (!std::filesystem::is_regular_file(status)) {
        r.status = ReadStatus::NotAFile;
        return r;
    }
    QFile file(QString::fromStdU16String(path.u16string()));
    if (!file.open(QIODevice::ReadOnly)) {
        r.status = ReadStatus::Unreadable;
        return r;
    }
    if (file.size() > maxBytes) {
        r.status = ReadStatus::TooLarge;
        return r;
    }
    r.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        r.status = ReadStatus::Unreadable;
        r.bytes = QByteArray();
    } else if (r.bytes.size() > maxBytes) {
        r.status = ReadStatus::TooLarge;
        r.bytes = QByteArray();
    } else {
        r.status = ReadStatus::Ok;
    }
    return r;
}

} // namespace kiki::files
