#pragma once
// Small helpers for tests that write table files: a temporary folder and CP932 text.
#include "CButtonInfo.h"
#include "Cp932.h"
#include "Folders.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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

// Lines joined with CR LF, the way the writer ends them.
inline std::string crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) {
        s += l + "\r\n";
    }
    return s;
}

// A cell's four code bytes as a string.
inline std::string code(const panel::CButtonInfo& b) {
    return std::string(b.Code.data(), b.Code.size());
}

// The two questions a read may ask.
inline QString discardQuestion() {
    return QStringLiteral(u"他のリモコンデータがあります。それらを破棄して続けますか？");
}
inline QString faultQuestion() {
    return QStringLiteral(u"テーブルファイルに異常があります。このまま続けますか？");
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

// A table file of 3 x 2 blank cells of 40 x 30 naming the given bitmap.
inline QByteArray tableNaming(const char* bitmapUtf8) {
    return QByteArray::fromStdString(
        crlf({sj(bitmapUtf8), "40,30,3,2", std::string(12, ' '), std::string(12, ' '), "",
              sj("<バッファローリモコンデータ>"), "<END>"}));
}

// Three by two cells of 40 x 30 pixels, one of each command kind and an empty one.
inline QByteArray kindsTable() {
    return QByteArray::fromStdString(crlf({
        sj("機器操作A.bmp"),
        "40,30,3,2",
        "X5 &01 +GB  ",
        "R0  Q       ",
        "",
        sj("<バッファローリモコンデータ>"),
        sj("    01='テレビ電源"),
        sj("    01=SendPortＢ黄"),
        "    01=" + codeText("on", 0x11),
        "    01=" + codeText("", 0x22),
        "",
        "<END>",
        "",
        sj("<外部コマンド>"),
        "0=notepad.exe <a>&b",
        "<END>",
    }));
}

} // namespace kiki::test
