#include "Cp932.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace kiki::cp932 {
namespace {

// A conversion descriptor. Opening one sets up glibc's conversion tables, which costs more
// than converting a file name or a line, so each thread keeps one per direction (iconv_t is
// not thread-safe) and every use starts from the initial shift state.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() const { return cd_; }

    static Converter& toUtf16() {
        thread_local Converter conv("UTF-16LE", "CP932");
        conv.reset();
        return conv;
    }
    static Converter& toCp932() {
        thread_local Converter conv("CP932", "UTF-16LE");
        conv.reset();
        return conv;
    }

private:
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

    iconv_t cd_;
};

// Encodes one character; false unless its bytes decode to that character again. glibc's CP932
// also takes look-alikes one way (¥ becomes 5C, the backslash; 〜 becomes the code of ～),
// which would change the text in silence, as Windows' best fit would.
bool encodeExactly(Converter& encoder, Converter& decoder, const char16_t* units, size_t len,
                   std::string& bytes) {
    char buf[8];
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units));
    size_t inLeft = len * 2;
    char* o = buf;
    size_t oLeft = sizeof buf;
    const size_t r = iconv(encoder.get(), &in, &inLeft, &o, &oLeft);
    iconv(encoder.get(), nullptr, nullptr, nullptr, nullptr);
    if (r == static_cast<size_t>(-1) || inLeft != 0) {
        return false;
    }
    bytes.assign(buf, sizeof buf - oLeft);

    char16_t back[4];
    char* bin = bytes.data();
    size_t binLeft = bytes.size();
    char* bo = reinterpret_cast<char*>(back);
    size_t boLeft = sizeof back;
    const size_t r2 = iconv(decoder.get(), &bin, &binLeft, &bo, &boLeft);
    iconv(decoder.get(), nullptr, nullptr, nullptr, nullptr);
    const size_t backLen = (sizeof back - boLeft) / 2;
    return r2 != static_cast<size_t>(-1) && binLeft == 0 && backLen == len &&
           std::equal(units, units + len, back);
}

} // namespace

QString toUnicode(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    Converter& conv = Converter::toUtf16();
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    // A fixed piece at a time: a text of megabytes needs no second buffer of its size.
    std::vector<char> buf(std::min<size_t>(bytes.size() * 2 + 16, 16384));
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        size_t r = iconv(conv.get(), &in, &inLeft, &o, &oLeft);
        const size_t produced = buf.size() - oLeft;
        out.append(reinterpret_cast<const QChar*>(buf.data()),
                   static_cast<qsizetype>(produced / 2));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            // EILSEQ or EINVAL (a lead byte at the end): skip one byte and go on.
            out.append(QChar(0xFFFD));
            ++in;
            --inLeft;
            iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string fromUnicode(const QString& text, bool* ok) {
    if (ok) {
        *ok = true;
    }
    if (text.isEmpty()) {
        return {};
    }
    Converter& encoder = Converter::toCp932();
    Converter& decoder = Converter::toUtf16();
    std::string out;
    out.reserve(static_cast<size_t>(text.size()) * 2);
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const size_t count = static_cast<size_t>(text.size());
    for (size_t i = 0; i < count;) {
        const bool pair = QChar::isHighSurrogate(units[i]) && i + 1 < count &&
                          QChar::isLowSurrogate(units[i + 1]);
        const size_t len = pair ? 2 : 1;
        std::string bytes;
        if (encodeExactly(encoder, decoder, units + i, len, bytes)) {
            out += bytes;
        } else {
            // A character CP932 has no code for (or a lone surrogate): one '?' for it.
            if (ok) {
                *ok = false;
            }
            out.push_back('?');
        }
        i += len;
    }
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    return fromUnicode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace kiki::cp932
