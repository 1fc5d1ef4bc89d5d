#include "FileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiki::files {

ReadResult readRegularFile(const std::filesystem::path& path, int64_t maxBytes) {
    ReadResult r;
    r.status = readRegularFile(path, maxBytes, r.bytes);
    return r;
}

ReadStatus readRegularFile(const std::filesystem::path& path, int64_t maxBytes, QByteArray& bytes) {
    ReadStatus status = ReadStatus::Missing;
    bytes.resize(0);
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing
               : errno == EACCES || errno == EPERM ? ReadStatus::Unreadable
                                                   : ReadStatus::NotAFile;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        status = ReadStatus::NotAFile;
    } else if (st.st_size > maxBytes) {
        status = ReadStatus::TooLarge;
    } else {
        // Read to the end rather than trust the size: the file may have changed since, and
        // some files report no size at all.
        status = ReadStatus::Ok;
        // One byte more than the size, so that the end shows without growing the buffer.
        bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
        qsizetype done = 0;
        for (;;) {
            if (done == bytes.size()) {
                if (done > maxBytes) {
                    status = ReadStatus::TooLarge;
                    break;
                }
                bytes.resize(done + 4096);
            }
            const ssize_t n =
                ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                status = ReadStatus::Unreadable;
                break;
            }
            if (n == 0) {
                break;
            }
            done += n;
        }
        if (done > maxBytes) {
            status = ReadStatus::TooLarge;
        }
        bytes.resize(status == ReadStatus::Ok ? done : 0);
    }
    ::close(fd);
    if (status != ReadStatus::Ok) {
        bytes.resize(0);
    }
    return status;
}

} // namespace kiki::files
