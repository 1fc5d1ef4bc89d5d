#include "Cp932.h"

#include <windows.h>

namespace kiki::cp932 {

QString toUnicode(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    // Without MB_ERR_INVALID_CHARS, Windows maps undecodable bytes to a default character;
    // we want U+FFFD for each, so decode byte runs and patch failures one byte at a time.
    QString out;
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const int len = (lead && i + 1 < bytes.size()) ? 2 : 1;
        wchar_t w[2];
        const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data() + i, len, w, 2);
        if (n > 0) {
            out.append(QString::fromWCharArray(w, n));
            i += static_cast<size_t>(len);
        } else {
            out.append(QChar(0xFFFD));
            i += 1;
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
    const auto* w = reinterpret_cast<const wchar_t*>(text.utf16());
    const int wlen = static_cast<int>(text.size());
    // Without WC_NO_BEST_FIT_CHARS Windows quietly writes a look-alike for a character the
    // code page lacks ('e' for é, the backslash for ¥) and does not report it.
    BOOL usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, wlen, nullptr, 0, "?", &usedDefault);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, wlen, out.data(), n, "?", &usedDefault);
    if (ok && usedDefault) {
        *ok = false;
    }
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    return fromUnicode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace kiki::cp932
