#pragma once
// Small helpers for tests that write table files: a temporary folder and CP932 text.
#include "Cp932.h"
#include "Folders.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

namespace kiki::test {

// CP932 bytes of a UTF-8 text.
inline std::string sj(const char* utf8) {
    return cp932::fromUtf8(utf8);
}

inline std::filesystem::path writeFile(const QTemporaryDir& dir, const std::string& name,
                                       const std::string& bytes) {
    const auto path = folders::toPath(dir.path()) / name;
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return path;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A learned-code text: a memo, TAB and 480 hex digits made of one repeated byte.
inline std::string codeText(const char* memoUtf8, unsigned char fill) {
    static const char* hex = "0123456789ABCDEF";
    std::string s = sj(memoUtf8) + "\t";
    for (int i = 0; i < 240; ++i) {
        s.push_back(hex[fill >> 4]);
        s.push_back(hex[fill & 15]);
    }
    return s;
}

} // namespace kiki::test
