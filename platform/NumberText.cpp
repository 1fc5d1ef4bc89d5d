/*
 * Turns typed text into range-checked integers and words the message for a refused one; parsing
 * folds the text's width first, so the digit loop needs to accept ASCII digits alone.
 */
#include "NumberText.h"

namespace kiki {

QString foldedWidth(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC);
}

std::optional<int> parseNumberText(const QString& text, int min, int max) {
    const QString s = foldedWidth(text).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // Empty text, blanks alone and a lone sign all end here.
    if (i == s.size()) {
        return std::nullopt;
    }
    long long v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        v = v * 10 + (c - u'0');
        // Checked after each digit, so v stays below 43 billion and cannot overflow, however long
        // the text.
        if (v > 0xFFFFFFFFLL) {
            return std::nullopt; // far outside any field's range
        }
    }
    if (negative) {
        v = -v;
    }
    if (v < min || v > max) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

QString numberRangeMessage(const QString& field, int min, int max) {
    return QStringLiteral("%1は%2～%3の数字で入力してください").arg(field).arg(min).arg(max);
}

} // namespace kiki
