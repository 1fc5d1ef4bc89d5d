#include "FileRead.h"

#include "FileCompare.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kiki::files {
namespace {

// Opens a file for reading; O_NONBLOCK, since opening a FIFO would otherwise wait for a writer.
// The descriptor, or -1 with the status saying why not.
int openForReading(const std::filesystem::path& path, ReadStatus& status) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing
                 : errno == EACCES || errno == EPERM ? ReadStatus::Unreadable
                                                     : ReadStatus::NotAFile;
    }
    return fd;
}

// Reads up to n bytes, fewer only at the end of the file; -1 on a read error.
ssize_t readFull(int fd, char* to, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, to + done, n - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Comparisons already made, by what the system says of the two files: device, inode, size,
// modification and status-change times. Any write to a file changes its status-change time
// and a replaced file is another inode, so an entry matches only two files unchanged since.
// Only files whose times lie well in the past are remembered: a write within the clock's
// last tick could leave both times as they were.
class CompareMemory {
public:
    using Key = std::array<int64_t, 14>;

    static Key keyOf(const struct stat& a, const struct stat& b) {
        auto half = [](const struct stat& s, int64_t* k) {
            k[0] = static_cast<int64_t>(s.st_dev);
            k[1] = static_cast<int64_t>(s.st_ino);
            k[2] = static_cast<int64_t>(s.st_size);
            k[3] = s.st_mtim.tv_sec;
            k[4] = s.st_mtim.tv_nsec;
            k[5] = s.st_ctim.tv_sec;
            k[6] = s.st_ctim.tv_nsec;
        };
        Key k{};
        half(a, k.data());
        half(b, k.data() + 7);
        return k;
    }

    static bool settled(const struct stat& a, const struct stat& b) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const time_t limit = now.tv_sec - 2;
        return a.st_mtim.tv_sec < limit && a.st_ctim.tv_sec < limit && b.st_mtim.tv_sec < limit &&
               b.st_ctim.tv_sec < limit;
    }

    std::optional<Compared> find(const Key& key) {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = known_.find(key);
        return it == known_.end() ? std::nullopt : std::optional(it->second);
    }

    void remember(const Key& key, Compared result) {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (known_.size() >= MaxEntries) {
            known_.clear();
        }
        known_[key] = result;
    }

private:
    static constexpr size_t MaxEntries = 65536;
    std::mutex mutex_;
    std::map<Key, Compared> known_;
};

CompareMemory& compareMemory() {
    static CompareMemory memory;
    return memory;
}

} // namespace

ReadStatus readRegularFile(const std::filesystem::path& path, int64_t maxBytes, QByteArray& bytes) {
    ReadStatus status = ReadStatus::Missing;
    bytes.resize(0);
    const int fd = openForReading(path, status);
    if (fd < 0) {
        return status;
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

ReadStatus readRegularFileHead(const std::filesystem::path& path, int64_t maxHead, int64_t maxBytes,
                               QByteArray& head, int64_t* size) {
    head.resize(0);
    ReadStatus status = ReadStatus::Ok;
    Fd f{openForReading(path, status)};
    if (f.fd < 0) {
        return status;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return ReadStatus::NotAFile;
    }
    if (st.st_size > maxBytes) {
        return ReadStatus::TooLarge;
    }
    head.resize(static_cast<qsizetype>(std::min<int64_t>(maxHead, st.st_size)));
    const ssize_t n = readFull(f.fd, head.data(), static_cast<size_t>(head.size()));
    if (n < 0) {
        head.resize(0);
        return ReadStatus::Unreadable;
    }
    head.resize(n);
    *size = st.st_size;
    return ReadStatus::Ok;
}

Holds fileHolds(const std::filesystem::path& path, int64_t maxBytes, QByteArrayView first,
                QByteArrayView second) {
    Holds h;
    Fd f{openForReading(path, h.status)};
    if (f.fd < 0) {
        return h;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return Holds{ReadStatus::NotAFile};
    }
    if (st.st_size > maxBytes) {
        return Holds{ReadStatus::TooLarge};
    }
    return holdsPieces([&f](char* to, size_t n) { return readFull(f.fd, to, n); }, st.st_size,
                       first, second);
}

Compared compareRegularFiles(const std::filesystem::path& a, const std::filesystem::path& b,
                             int64_t maxBytes) {
    ReadStatus ignored = ReadStatus::Ok;
    Fd fa{openForReading(a, ignored)};
    Fd fb{openForReading(b, ignored)};
    struct stat sa {};
    struct stat sb {};
    if (fa.fd < 0 || fb.fd < 0 || ::fstat(fa.fd, &sa) != 0 || ::fstat(fb.fd, &sb) != 0 ||
        !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size > maxBytes ||
        sb.st_size > maxBytes) {
        return Compared::Unreadable;
    }
    if (sa.st_size != sb.st_size) {
        return Compared::Different;
    }
    const CompareMemory::Key key = CompareMemory::keyOf(sa, sb);
    if (const std::optional<Compared> known = compareMemory().find(key)) {
        return *known;
    }
    const Compared result =
        comparePieces([&fa](char* to, size_t n) { return readFull(fa.fd, to, n); },
                      [&fb](char* to, size_t n) { return readFull(fb.fd, to, n); });
    if (result != Compared::Unreadable && CompareMemory::settled(sa, sb)) {
        compareMemory().remember(key, result);
    }
    return result;
}

} // namespace kiki::files
