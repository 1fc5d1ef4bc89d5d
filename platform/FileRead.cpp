// What the per-system file readers share.
#include "FileRead.h"

namespace kiki::files {

ReadResult readRegularFile(const std::filesystem::path& path, int64_t maxBytes) {
    ReadResult r;
    r.status = readRegularFile(path, maxBytes, r.bytes);
    return r;
}

} // namespace kiki::files
