// The texts of message boxes as they are laid out: a file name in 「」 is never broken across
// two lines where it fits on one, and nothing but a line break before a name is added to the
// text.
#include "MessageBox.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The lines a label of this width makes of the text, paragraph by paragraph, wrapping words.
QStringList linesOf(const QString& text, qreal width) {
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, QFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

// Whether shown is text with line breaks added before 「 and nothing else.
bool onlyBreaksBeforeNames(const QString& text, const QString& shown) {
    qsizetype i = 0;
    for (qsizetype j = 0; j < shown.size(); ++j) {
        if (i < text.size() && shown[j] == text[i]) {
            ++i;
        } else if (shown[j] != u'\n' || j + 1 == shown.size() || shown[j + 1] != u'「') {
            return false;
        }
    }
    return i == text.size();
}

struct Case {
    const char16_t* text;
    std::vector<const char16_t*> names; // the names that must stay whole
};

TEST(MessageBoxText, NamesBeginALineRatherThanBreak) {
    const Case cases[] = {
        {u"テーブルファイル「機器操作A.tbl」を書き込めませんでした。", {u"機器操作A.tbl"}},
        {u"指定されたファイルがありません\n「機器操作あ.tbl」", {u"機器操作あ.tbl"}},
        {u"ビットマップ「とても長いビットマップの名前.bmp」がありません",
         {u"とても長いビットマップの名前.bmp"}},
        {u"二つ目「a.bmp」と「機器操作😀.tbl」の名前", {u"a.bmp", u"機器操作😀.tbl"}},
        {u"「<b>見出し</b>.bmp」は使えません。名前には「機器操作」と英数字1文字を使います",
         {u"<b>見出し</b>.bmp", u"機器操作"}},
    };
    const QFontMetricsF metrics{QFont()};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        qreal nameWidth = 0;
        for (const char16_t* name : c.names) {
            nameWidth =
                std::max(nameWidth, metrics.horizontalAdvance(QStringLiteral(u"「%1」").arg(name)));
        }
        EXPECT_DOUBLE_EQ(kiki::MessageBox::widestName(text, QFont()), nameWidth);
        qreal textWidth = 0;
        for (const QString& line : text.split(u'\n')) {
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        }
        // A text that fits is left as it is.
        EXPECT_EQ(kiki::MessageBox::keepNamesWhole(text, QFont(), textWidth + 2), text);
        // Narrow enough that the text needs several lines, wide enough for each name.
        for (const qreal width :
             {nameWidth + 2, (2 * nameWidth + textWidth) / 3, (nameWidth + 2 * textWidth) / 3}) {
            const QString shown = kiki::MessageBox::keepNamesWhole(text, QFont(), width);
            const QString where = QStringLiteral("%1 at %2").arg(text).arg(width);
            EXPECT_TRUE(onlyBreaksBeforeNames(text, shown))
                << where.toStdString() << ": " << shown.toStdString();
            // Asked again, the box's text stays as it is.
            EXPECT_EQ(kiki::MessageBox::keepNamesWhole(shown, QFont(), width), shown)
                << where.toStdString();
            const QStringList lines = linesOf(shown, width);
            EXPECT_GT(lines.size(), 1) << where.toStdString();
            for (const char16_t* name : c.names) {
                EXPECT_TRUE(std::any_of(
                    lines.begin(), lines.end(),
                    [name](const QString& l) { return l.contains(QString::fromUtf16(name)); }))
                    << where.toStdString() << ": " << lines.join(u'|').toStdString();
            }
        }
    }
}

TEST(MessageBoxText, NoNameNoWidth) {
    EXPECT_EQ(kiki::MessageBox::widestName(QStringLiteral(u"名前のない文「"), QFont()), 0);
    const QString text = QStringLiteral(u"名前のない長い文です。").repeated(8);
    EXPECT_EQ(kiki::MessageBox::keepNamesWhole(text, QFont(), 40), text);
}

} // namespace
