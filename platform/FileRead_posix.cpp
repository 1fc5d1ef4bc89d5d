#include "FileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiki::files {

ReadResult readRegularFile(const std::filesystem::path& path, int64_t maxBytes) {
    ReadResult r;
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        r.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing
                   : errno == EACCES || errno == EPERM ? ReadStatus::Unreadable
                                                       : ReadStatus::NotAFile;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.status = ReadStatus::NotAFile;
    } else if (st.st_size > maxBytes) {
        r.status = ReadStatus::TooLarge;
    } else {
        // Read to the end rather than trust the size: the file may have changed since, and
        // some files report no size at all.
        r.status = ReadStatus::Ok;
        // One byte more than the size, so that the end shows without growing the buffer.
        r.bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
        qsizetype done = 0;
        for (;;) {
            if (done == r.bytes.size()) {
                if (done > maxBytes) {
                    r.status = ReadStatus::TooLarge;
                    break;
                }
                r.bytes.resize(done + 4096);
            }
            const ssize_t n =
                ::read(fd, r.bytes.data() + done, static_cast<size_t>(r.bytes.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                r.status = ReadStatus::Unreadable;
                break;
            }
            if (n == 0) {
                break;
            }
            done += n;
        }
        if (done > maxBytes) {
            r.status = ReadStatus::TooLarge;
        }
        r.bytes.resize(r.status == ReadStatus::Ok ? done : 0);
    }
    ::close(fd);
    if (r.status != ReadStatus::Ok) {
        r.bytes = QByteArray();
    }
    return r;
}

} // namespace kiki::files
