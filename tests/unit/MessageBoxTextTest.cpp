// The texts of message boxes as they are laid out: a file name in 「」 is never broken across
// two lines, however narrow the box.
#include "MessageBox.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The lines a box of this width makes of the text, word joiners taken out again.
QStringList linesOf(const QString& text, qreal width) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar(0x2060));
    }
    layout.endLayout();
    return lines;
}

struct Case {
    const char16_t* text;
    const char16_t* name; // the name that must stay whole
};

TEST(MessageBoxText, NamesInBracketsStayOnOneLine) {
    const Case cases[] = {
        {u"テーブルファイル「機器操作A.tbl」を書き込めませんでした。", u"機器操作A.tbl"},
        {u"指定されたファイルがありません「機器操作あ.tbl」", u"機器操作あ.tbl"},
        {u"ビットマップ「とても長いビットマップの名前.bmp」がありません",
         u"とても長いビットマップの名前.bmp"},
        {u"二つ目「a.bmp」と「機器操作😀.tbl」の名前", u"機器操作😀.tbl"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString name = QString::fromUtf16(c.name);
        const QString shown = kiki::MessageBox::unbrokenNames(text);
        EXPECT_EQ(QString(shown).remove(QChar(0x2060)), text);
        // Narrow enough that the text needs several lines, wide enough for the name.
        const QFontMetricsF metrics{QFont()};
        const qreal nameWidth =
            metrics.horizontalAdvance(QStringLiteral(u"「") + name + QStringLiteral(u"」"));
        const qreal textWidth = metrics.horizontalAdvance(text);
        for (const qreal width :
             {nameWidth + 2, (2 * nameWidth + textWidth) / 3, (nameWidth + 2 * textWidth) / 3}) {
            const QStringList lines = linesOf(shown, width);
            EXPECT_GT(lines.size(), 1) << text.toStdString();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&name](const QString& l) { return l.contains(name); }))
                << text.toStdString() << " at " << width << ": " << lines.join(u'|').toStdString();
        }
    }
}

} // namespace
