#include "JsonOut.h"

#include "Cp932.h"

#include <algorithm>
#include <string>

namespace kiki::cli {
namespace {

char hexDigit(unsigned v) {
    return static_cast<char>(v < 10 ? '0' + v : 'a' + (v - 10));
}

// Appends one UTF-16 text as the inside of a JSON string: the escapes Qt writes (quote,
// backslash and control characters), everything else as UTF-8, a lone surrogate as \uXXXX.
void appendEscaped(std::string& out, const char16_t* s, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t u = s[i];
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                out.push_back(static_cast<char>(u));
                continue;
            }
            out.push_back('\\');
            switch (u) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case 0x08:
                out.push_back('b');
                break;
            case 0x0C:
                out.push_back('f');
                break;
            case 0x0A:
                out.push_back('n');
                break;
            case 0x0D:
                out.push_back('r');
                break;
            case 0x09:
                out.push_back('t');
                break;
            default:
                out += "u00";
                out.push_back(hexDigit(u >> 4));
                out.push_back(hexDigit(u & 0xF));
            }
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 &&
                   s[i + 1] < 0xE000) {
            const char32_t c = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (u >= 0xD800 && u < 0xE000) {
            out += "\\u";
            for (const int shift : {12, 8, 4, 0}) {
                out.push_back(hexDigit((u >> shift) & 0xF));
            }
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
}

constexpr size_t FlushAt = 64 * 1024;

} // namespace

JsonOut::~JsonOut() {
    flush();
}

void JsonOut::put(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= FlushAt) {
        flush();
    }
}

void JsonOut::flush() {
    if (!buffer_.empty()) {
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
        buffer_.clear();
    }
    std::fflush(file_);
}

void JsonOut::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) {
        return;
    }
    // An element of an array.
    put(levels_.back().empty ? "" : ",\n");
    levels_.back().empty = false;
    put(std::string(4 * levels_.size(), ' '));
}

JsonOut& JsonOut::key(std::string_view name) {
    put(levels_.back().empty ? "" : ",\n");
    levels_.back().empty = false;
    put(std::string(4 * levels_.size(), ' '));
    put("\"");
    put(name);
    put("\": ");
    afterKey_ = true;
    return *this;
}

void JsonOut::beginObject() {
    beforeValue();
    put("{\n");
    levels_.push_back({});
}

void JsonOut::beginArray() {
    beforeValue();
    put("[\n");
    levels_.push_back({});
}

void JsonOut::close(char bracket) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    put(empty ? "" : "\n");
    put(std::string(4 * levels_.size(), ' '));
    put(std::string_view(&bracket, 1));
    if (levels_.empty()) {
        put("\n");
        flush();
    }
}

void JsonOut::endObject() {
    close('}');
}

void JsonOut::endArray() {
    close(']');
}

void JsonOut::number(int64_t value) {
    beforeValue();
    put(std::to_string(value));
}

void JsonOut::null() {
    beforeValue();
    put("null");
}

void JsonOut::string(const QString& text) {
    beforeValue();
    put("\"");
    // Piece by piece, so that the escaped form of a long text is never whole in memory.
    constexpr qsizetype Piece = 8192;
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype n = std::min(Piece, text.size() - at);
        // A surrogate pair stays together.
        if (at + n < text.size() && s[at + n - 1] >= 0xD800 && s[at + n - 1] < 0xDC00) {
            ++n;
        }
        std::string escaped;
        appendEscaped(escaped, s + at, n);
        put(escaped);
        at += n;
    }
    put("\"");
}

void JsonOut::cp932String(std::string_view bytes) {
    string(cp932::toUnicode(bytes));
}

} // namespace kiki::cli
