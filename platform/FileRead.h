#pragma once
// Reading a whole file that a user or a file names. Such a path may be a directory, a FIFO,
// a device, unreadable or huge: none of them is read, none blocks and nothing throws.
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <filesystem>

namespace kiki::files {

enum class ReadStatus {
    Ok,
    Missing,    // no such file
    NotAFile,   // a directory, a FIFO, a device, ...
    TooLarge,   // more than the caller's limit
    Unreadable, // no permission, or a read error
};

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes; // the whole file when status is Ok
};

// The bytes of the regular file at path, when it holds at most maxBytes.
ReadResult readRegularFile(const std::filesystem::path& path, int64_t maxBytes);

// The same read into a buffer whose storage is kept from one read to the next, for callers
// that read many files in a row; bytes is empty unless the result is Ok.
ReadStatus readRegularFile(const std::filesystem::path& path, int64_t maxBytes, QByteArray& bytes);

// The first bytes of the regular file at path, at most maxHead of them, and the file's size
// in *size, without reading the rest. TooLarge when the file holds more than maxBytes.
ReadStatus readRegularFileHead(const std::filesystem::path& path, int64_t maxHead, int64_t maxBytes,
                               QByteArray& head, int64_t* size);

enum class Compared { Same, Different, Unreadable };

// Whether two regular files of at most maxBytes hold the same bytes. They are read side by
// side in small pieces, up to the first difference: neither is held in memory whole.
// Unreadable when either is missing, no regular file, larger or cannot be read. On POSIX the
// outcome for two files unchanged since (same inodes, sizes, modification and status-change
// times, all more than two seconds old) is remembered for the rest of the run, so a folder
// checked again reads only what changed.
Compared compareRegularFiles(const std::filesystem::path& a, const std::filesystem::path& b,
                             int64_t maxBytes);

// Whether the regular file at path holds exactly the bytes first, and exactly second: read
// in small pieces, only as far as either may still match, and never held whole. status is
// readRegularFile's; both are false unless it is Ok.
struct Holds {
    ReadStatus status = ReadStatus::Missing;
    bool first = false;
    bool second = false;
};
Holds fileHolds(const std::filesystem::path& path, int64_t maxBytes, QByteArrayView first,
                QByteArrayView second = {});

} // namespace kiki::files
