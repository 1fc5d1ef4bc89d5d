#include "Cp932.h"

#include <gtest/gtest.h>

using namespace kiki;

namespace {
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) {
        s.push_back(static_cast<char>(c));
    }
    return s;
}
} // namespace

TEST(Cp932, FixedTextsHaveTheirKnownBytes) {
    struct Row {
        const char* utf8;
        std::string cp932;
    };
    const Row rows[] = {
        {"Ａ黄", bytes({0x82, 0x60, 0x89, 0xA9})},
        {"Ａ黒", bytes({0x82, 0x60, 0x8D, 0x95})},
        {"Ｂ黄", bytes({0x82, 0x61, 0x89, 0xA9})},
        {"Ｂ黒", bytes({0x82, 0x61, 0x8D, 0x95})},
        {"表", bytes({0x95, 0x5C})},
        // CP932, not plain Shift-JIS: 0x5C stays a backslash, 0x7E a tilde.
        {"\\~", bytes({0x5C, 0x7E})},
        {"①", bytes({0x87, 0x40})},
        {"－", bytes({0x81, 0x7C})},
        {"機器操作A.tbl",
         bytes({0x8B, 0x40, 0x8A, 0xED, 0x91, 0x80, 0x8D, 0xEC, 'A', '.', 't', 'b', 'l'})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.utf8);
        bool ok = false;
        EXPECT_EQ(cp932::fromUnicode(QString::fromUtf8(r.utf8), &ok), r.cp932);
        EXPECT_TRUE(ok);
        EXPECT_EQ(cp932::toUnicode(r.cp932), QString::fromUtf8(r.utf8));
    }
}

TEST(Cp932, TagsAndMessagesRoundTrip) {
    const char* texts[] = {
        "<バッファローリモコンデータ>", "<外部コマンド>",         "<リモコンデータ>", "<END>",
        "テーブルファイルが異常です",   "ヴァントレルパネル作業", "半角ｶﾅ",           ""};
    for (const char* t : texts) {
        const QString u = QString::fromUtf8(t);
        EXPECT_EQ(cp932::toUnicode(cp932::fromUnicode(u)), u) << t;
    }
}

TEST(Cp932, UndecodableBytesBecomeReplacementCharacters) {
    // A lone lead byte at the end, an invalid trail byte, and an unassigned single byte.
    EXPECT_EQ(cp932::toUnicode(bytes({'a', 0x82})), QString::fromUtf8("a\uFFFD"));
    EXPECT_EQ(cp932::toUnicode(bytes({0x82, 0x20, 'b'})).right(1), QStringLiteral("b"));
    EXPECT_TRUE(cp932::toUnicode(bytes({0x82, 0x20, 'b'})).contains(QChar(0xFFFD)));
    EXPECT_EQ(cp932::toUnicode(bytes({0xA0, 'c'})).right(1), QStringLiteral("c"));
}

TEST(Cp932, UnencodableCharactersAreReported) {
    struct Row {
        QString text;
        std::string cp932;
    };
    const QChar loneHigh(0xD800);
    const Row rows[] = {
        {QString::fromUtf8("a\u00E9b"), "a?b"},
        // Look-alikes are not codes: ¥ would come back as the backslash, 〜 as ～.
        {QString::fromUtf8("a\u00A5b"), "a?b"},
        {QString::fromUtf8("\u301C"), "?"},
        // One '?' for a character outside the basic plane, one for a lone surrogate.
        {QString::fromUtf8("\U0002000B\u8868"), "?" + bytes({0x95, 0x5C})},
        {QString(loneHigh) + QLatin1Char('x'), "?x"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        bool ok = true;
        EXPECT_EQ(cp932::fromUnicode(r.text, &ok), r.cp932);
        EXPECT_FALSE(ok);
    }
}
