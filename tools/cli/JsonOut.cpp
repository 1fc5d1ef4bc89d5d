#include "JsonOut.h"

#include "Cp932.h"

#include <algorithm>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>
#include <string>

namespace kiki::cli {
namespace {

char hexDigit(unsigned v) {
    return static_cast<char>(v < 10 ? '0' + v : 'a' + (v - 10));
}

// Appends one UTF-16 text as the inside of a JSON string: the escapes Qt writes (quote,
// backslash and control characters, with lower-case hexadecimal digits), everything else as
// UTF-8, a lone surrogate as \uXXXX. RapidJSON's own string writer differs in both (upper
// case; a lone surrogate stops the document), so strings keep this escaping.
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

using Stream = rapidjson::FileWriteStream;
using Pretty = rapidjson::PrettyWriter<Stream>;

// PrettyWriter in the layout of Qt's indented JSON: an empty object or array is written
// with its brackets on two lines, as Qt writes it ("[\n    ]"), and a string goes out in
// pieces with Qt's escapes.
class QtLayoutWriter : public Pretty {
public:
    explicit QtLayoutWriter(Stream& stream) : Pretty(stream) { SetIndent(' ', 4); }

    bool EndObject() {
        breakEmpty();
        return Pretty::EndObject();
    }
    bool EndArray() {
        breakEmpty();
        return Pretty::EndArray();
    }

    void QtString(const QString& text) {
        PrettyPrefix(rapidjson::kStringType);
        os_->Put('"');
        // Piece by piece, so that the escaped form of a long text is never whole in memory.
        constexpr qsizetype Piece = 8192;
        const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
        std::string escaped;
        qsizetype at = 0;
        while (at < text.size()) {
            qsizetype n = std::min(Piece, text.size() - at);
            // A surrogate pair stays together.
            if (at + n < text.size() && s[at + n - 1] >= 0xD800 && s[at + n - 1] < 0xDC00) {
                ++n;
            }
            escaped.clear();
            appendEscaped(escaped, s + at, n);
            for (const char c : escaped) {
                os_->Put(c);
            }
            at += n;
        }
        os_->Put('"');
    }

private:
    void breakEmpty() {
        const size_t depth = level_stack_.GetSize() / sizeof(Level);
        if (depth > 0 && level_stack_.template Top<Level>()->valueCount == 0) {
            os_->Put('\n');
            rapidjson::PutN(*os_, ' ', (depth - 1) * 4);
        }
    }
};

constexpr size_t BufferBytes = 64 * 1024;

} // namespace

struct JsonOut::Impl {
    explicit Impl(FILE* f) : file(f), stream(f, buffer, sizeof buffer), writer(stream) {}
    FILE* file;
    char buffer[BufferBytes];
    Stream stream;
    QtLayoutWriter writer;
    size_t depth = 0;

    void opened() { ++depth; }
    void closed() {
        if (--depth == 0) {
            stream.Put('\n');
            stream.Flush();
            std::fflush(file);
        }
    }
};

JsonOut::JsonOut(FILE* file) : d(std::make_unique<Impl>(file)) {}

JsonOut::~JsonOut() {
    d->stream.Flush();
    std::fflush(d->file);
}

JsonOut& JsonOut::key(std::string_view name) {
    d->writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
    return *this;
}

void JsonOut::beginObject() {
    d->writer.StartObject();
    d->opened();
}

void JsonOut::endObject() {
    d->writer.EndObject();
    d->closed();
}

void JsonOut::beginArray() {
    d->writer.StartArray();
    d->opened();
}

void JsonOut::endArray() {
    d->writer.EndArray();
    d->closed();
}

void JsonOut::number(int64_t value) {
    d->writer.Int64(value);
}

void JsonOut::null() {
    d->writer.Null();
}

void JsonOut::string(const QString& text) {
    d->writer.QtString(text);
}

void JsonOut::cp932String(std::string_view bytes) {
    string(cp932::toUnicode(bytes));
}

} // namespace kiki::cli
