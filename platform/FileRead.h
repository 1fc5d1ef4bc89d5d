#pragma once
// Reading a whole file that a user or a file names. Such a path may be a directory, a FIFO,
// a device, unreadable or huge: none of them is read, none blocks and nothing throws.
#include <QByteArray>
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

} // namespace kiki::files
