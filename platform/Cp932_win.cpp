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

namespace {

// Encodes a run of UTF-16 units without surrogates; false when one had no code.
bool encodeRun(const wchar_t* w, int len, std::string& out) {
    if (len == 0) {
        return true;
    }
    // Without WC_NO_BEST_FIT_CHARS Windows quietly writes a look-alike for a character the
    // code page lacks ('e' for é, the backslash for ¥) and does not report it.
    BOOL usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, len, nullptr, 0, "?", &usedDefault);
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, w, len, out.data() + at, n, "?", &usedDefault);
    return !usedDefault;
}

} // namespace

std::string fromUnicode(const QString& text, bool* ok) {
    bool all = true;
    std::string out;
    const auto* w = reinterpret_cast<const wchar_t*>(text.utf16());
    const int count = static_cast<int>(text.size());
    int runStart = 0;
    for (int i = 0; i < count; ++i) {
        if (!QChar::isSurrogate(w[i])) {
            continue;
        }
        all = encodeRun(w + runStart, i - runStart, out) && all;
        // CP932 has nothing outside the basic plane: one '?' for a pair, as for a lone half.
        if (QChar::isHighSurrogate(w[i]) && i + 1 < count && QChar::isLowSurrogate(w[i + 1])) {
            ++i;
        }
        out.push_back('?');
        all = false;
        runStart = i + 1;
    }
    all = encodeRun(w + runStart, count - runStart, out) && all;
    if (ok) {
        *ok = all;
    }
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    return fromUnicode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace kiki::cp932
