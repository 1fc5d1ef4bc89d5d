/*
 * Decodes stored bytes for display and encodes the shown text back, remembering both forms so that
 * unchanged text returns its original bytes. encode checks the shown text for line breaks and
 * control characters, then picks the remembered bytes or a fresh conversion, then checks those
 * bytes. An empty return means accepted; the output may already be filled when a later check
 * refuses.
 */
#include "TypedText.h"

#include "Cp932.h"

namespace kiki::editor {

QString TypedText::load(const std::string& cp932) {
    bytes_ = cp932;
    shown_ = cp932::toUnicode(cp932);
    loaded_ = true;
    return shown_;
}

void TypedText::clear() {
    shown_.clear();
    bytes_.clear();
    loaded_ = false;
}

QString TypedText::encode(const QString& shown, const Rules& rules, std::string& bytes) const {
    if (shown.contains(u'\n') || shown.contains(u'\r')) {
        return QStringLiteral(u"%1に改行は入れられません。").arg(rules.field);
    }
    // The host reads the table file as text: a NUL or a Ctrl-Z there may end its reading.
    for (const QChar c : shown) {
        // Tab alone among the control characters can pass, and only with noTab off. Another is
        // named by its code: 0x1A gives "1a", then "1A", then U+001A.
        if (c.unicode() < 0x20 && (c != u'\t' || rules.noTab)) {
            return c == u'\t' ? QStringLiteral(u"%1にタブは入れられません。").arg(rules.field)
                              : QStringLiteral(u"%1に制御文字（U+%2）は入れられません。")
                                    .arg(rules.field)
                                    .arg(QString::number(c.unicode(), 16)
                                             .toUpper()
                                             .rightJustified(4, u'0'));
        }
    }
    // The texts themselves are compared, so an edit typed and then undone also returns the loaded
    // bytes.
    if (loaded_ && shown == shown_) {
        bytes = bytes_;
    } else {
        bool ok = true;
        bytes = cp932::fromUnicode(shown, &ok);
        if (!ok) {
            // The failed conversion does not tell which characters were at fault, so each is tried
            // alone and listed once, however often it occurs.
            QString bad;
            for (qsizetype i = 0; i < shown.size();) {
                // A character beyond the BMP is a surrogate pair: judged and named whole.
                const bool pair = shown.at(i).isHighSurrogate() && i + 1 < shown.size() &&
                                  shown.at(i + 1).isLowSurrogate();
                const QString one = shown.mid(i, pair ? 2 : 1);
                bool fits = true;
                cp932::fromUnicode(one, &fits);
                if (!fits && !bad.contains(one)) {
                    bad += one;
                }
                i += one.size();
            }
            return QStringLiteral(u"%1に、パネルファイルに書けない文字があります：%2")
                .arg(rules.field, bad);
        }
    }
    // Remembered bytes need not match what is shown, so the tab is looked for in them as well.
    if (rules.noTab && bytes.find('\t') != std::string::npos) {
        return QStringLiteral(u"%1にタブは入れられません。").arg(rules.field);
    }
    if (rules.noLineMark && (bytes.starts_with('\'') || bytes.starts_with("SendPort"))) {
        return QStringLiteral(u"%1を「'」や「SendPort」で始めることはできません。")
            .arg(rules.field);
    }
    // The limit counts bytes: three kanji of two bytes each make 6, which passes a maxBytes of 6
    // but not 5.
    if (bytes.size() > rules.maxBytes) {
        return QStringLiteral(u"%1が長すぎます（%2バイト）。%3バイトまでにしてください。")
            .arg(rules.field)
            .arg(bytes.size())
            .arg(rules.maxBytes);
    }
    return {};
}

} // namespace kiki::editor
