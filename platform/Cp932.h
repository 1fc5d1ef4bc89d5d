#pragma once
// Code page 932 (Windows Shift-JIS) at the borders of the program.
// Panel texts are CP932 byte strings everywhere inside; they become QString only for the
// screen and paths. The per-OS implementation is chosen in CMake.
#include <QString>
#include <string>
#include <string_view>

namespace kiki::cp932 {

// Decodes CP932 bytes. An undecodable byte becomes U+FFFD; decoding never fails.
QString toUnicode(std::string_view bytes);

// Encodes into CP932. A character CP932 cannot hold becomes '?' and *ok is set false.
std::string fromUnicode(const QString& text, bool* ok = nullptr);

// Encodes a UTF-8 literal once; for the fixed texts of the file format.
std::string fromUtf8(std::string_view utf8);

} // namespace kiki::cp932
