#include "Cp932.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace kiki::cp932 {
namespace {

// One conversion descriptor per call: iconv_t is not thread-safe and the calls are cheap
// next to the file and device work around them.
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

private:
    iconv_t cd_;
};

} // namespace

QString toUnicode(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    Converter conv("UTF-16LE", "CP932");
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
    Converter conv("CP932", "UTF-16LE");
    std::string out;
    std::vector<char> buf(std::min<size_t>(static_cast<size_t>(text.size()) * 2 + 16, 16384));
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        size_t r = iconv(conv.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf.data(), buf.size() - oLeft);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            // A character CP932 has no code for (or a lone surrogate): one '?' for it.
            if (ok) {
                *ok = false;
            }
            out.push_back('?');
            const bool pair =
                inLeft >= 4 && QChar::isHighSurrogate(*reinterpret_cast<char16_t*>(in));
            const size_t skip = pair ? 4 : 2;
            in += skip;
            inLeft -= skip < inLeft ? skip : inLeft;
            iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    return fromUnicode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace kiki::cp932
