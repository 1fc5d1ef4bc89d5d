/*
 * Checks how one panel cell, a CButtonInfo, takes in its lines and which of its data survive a
 * clean-up. AddLine sorts a line into the memo, the sending port or the next free text, and
 * CodeCount says how many codes are held. The four bytes in Code decide the cell's kind:
 * IsPanelCommand judges the first ones, and Tidy drops what that kind does not use. ClearData
 * empties the contents but leaves code and port. The last test treats the ten texts as plain
 * values under copy, move and swap.
 */
#include "CButtonInfo.h"
#include "TableFixture.h"

#include <gtest/gtest.h>

using namespace kiki::panel;
using kiki::test::codeText;
using kiki::test::sj;

// The start of a line picks its place. A leading quote is dropped and the rest becomes the memo,
// so a quote alone gives an empty memo and is still accepted. After SendPort the two-character
// name decides, and text behind it is ignored.
TEST(ButtonInfo, AddLineSortsMemoPortAndCodes) {
    CButtonInfo b;
    EXPECT_TRUE(b.AddLine("'"));
    EXPECT_EQ(b.Memo, "");
    EXPECT_TRUE(b.AddLine(sj("'居間のテレビ")));
    EXPECT_EQ(b.Memo, sj("居間のテレビ"));
    EXPECT_TRUE(b.AddLine("SendPort" + sj("Ｂ黒")));
    EXPECT_EQ(b.SendPort, 3);
    EXPECT_TRUE(b.AddLine("SendPort" + sj("Ｂ黄") + "trailing"));
    EXPECT_EQ(b.SendPort, 2);
    const std::string code = codeText("電源", 0xA5);
    EXPECT_TRUE(b.AddLine(code));
    EXPECT_EQ(b.CodeCount, 1);
    EXPECT_EQ(b.Texts[0], code);
}

TEST(ButtonInfo, UnknownPortNameGivesPortZero) {
    const std::string values[] = {"SendPort", "SendPortXXXX", "SendPort" + sj("Ｃ黒"),
                                  "SendPort" + sj("Ａ")};
    for (const auto& v : values) {
        CButtonInfo b;
        // Starts from 2 so that the 0 below proves an unknown or cut-off name resets the port
        // instead of leaving the old one.
        b.SendPort = 2;
        EXPECT_TRUE(b.AddLine(v));
        EXPECT_EQ(b.SendPort, 0) << v;
        EXPECT_EQ(b.CodeCount, 0);
    }
}

TEST(ButtonInfo, CodeWhoseMemoLooksLikeAMemoOrPortIsNotACode) {
    CButtonInfo b;
    // A tab and 480 digits have the shape of a code, but the leading quote or SendPort takes
    // precedence, so the digits stay in the memo.
    b.AddLine("'x\t" + std::string(480, '0'));
    b.AddLine("SendPortY\t" + std::string(480, '0'));
    EXPECT_EQ(b.CodeCount, 0);
    EXPECT_EQ(b.Memo, "x\t" + std::string(480, '0'));
}

TEST(ButtonInfo, NineCodesThenEverythingIsRefused) {
    CButtonInfo b;
    b.AddLine("'memo");
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(b.AddLine(codeText("", static_cast<unsigned char>(i))));
    }
    // A full cell refuses memo and port lines too, so these have to be added before the ninth
    // code.
    EXPECT_FALSE(b.AddLine(codeText("", 0xEE)));
    EXPECT_FALSE(b.AddLine("'other"));
    EXPECT_FALSE(b.AddLine("SendPort" + sj("Ｂ黒")));
    EXPECT_EQ(b.CodeCount, 9);
    EXPECT_EQ(b.Memo, "memo");
    EXPECT_EQ(b.SendPort, 0);
    EXPECT_TRUE(b.Texts[9].empty());
}

TEST(ButtonInfo, IsPanelCommandByFirstBytes) {
    struct Row {
        const char* code;
        bool expected;
        // The code as it stands after IsPanelCommand, which can change it: "+1 -" passes, but its
        // first three bytes are blanked and the '-' stays.
        const char* after;
    };
    const Row rows[] = {
        {"    ", true, "    "},  {"X5 &", true, "X5 &"},  {"Q   ", true, "Q   "},
        {"Ga  ", true, "Ga  "},  {"R3  ", true, "R3  "},  {"9F +", true, "9F +"},
        {"+1 -", true, "   -"},  {"A0  ", false, "A0  "}, {" X  ", false, " X  "},
        {"Z   ", false, "Z   "}, {"#0  ", false, "#0  "},
    };
    for (const auto& r : rows) {
        CButtonInfo b;
        b.SetCode({r.code[0], r.code[1], r.code[2], r.code[3]}, 7);
        EXPECT_EQ(b.IsPanelCommand(), r.expected) << r.code;
        EXPECT_EQ(std::string(b.Code.data(), 4), r.after) << r.code;
        EXPECT_EQ(b.Index, 7);
    }
}

TEST(ButtonInfo, TidyKeepsWhatEachKindUses) {
    auto filled = [](const char* code) {
        CButtonInfo b;
        b.PutCode({code[0], code[1], code[2], code[3]});
        b.Memo = "m";
        b.SendPort = 2;
        for (int i = 0; i < 10; ++i) {
            b.Texts[static_cast<size_t>(i)] = "t" + std::to_string(i);
        }
        // Fewer codes than filled texts, so the checks below also cover texts beyond the count.
        b.CodeCount = 3;
        return b;
    };
    CButtonInfo relay = filled("X1 &");
    relay.Tidy();
    EXPECT_EQ(relay.CodeCount, 0);
    EXPECT_EQ(relay.Memo, "");
    for (const auto& t : relay.Texts) {
        EXPECT_EQ(t, "");
    }
    EXPECT_EQ(relay.SendPort, 2);

    CButtonInfo external = filled("R0  ");
    external.Tidy();
    EXPECT_EQ(external.Texts[0], "t0");
    for (size_t i = 1; i < 10; ++i) {
        EXPECT_EQ(external.Texts[i], "");
    }
    EXPECT_EQ(external.Memo, "");

    CButtonInfo learned = filled("11 +");
    learned.Tidy();
    EXPECT_EQ(std::string(learned.Code.data(), 4), "11 +");
    EXPECT_EQ(learned.CodeCount, 3);
    EXPECT_EQ(learned.Memo, "m");

    // A learned cell with a count of 0 becomes a blank cell, even though its texts were filled.
    CButtonInfo empty = filled("11 +");
    empty.CodeCount = 0;
    empty.Tidy();
    EXPECT_EQ(std::string(empty.Code.data(), 4), "    ");
}

TEST(ButtonInfo, ClearDataKeepsCodeAndPort) {
    CButtonInfo b;
    b.PutCode({'0', '5', ' ', 'N'});
    b.SendPort = 3;
    b.AddLine("'memo");
    b.AddLine(codeText("", 1));
    b.ClearData();
    EXPECT_EQ(b.CodeCount, 0);
    EXPECT_EQ(b.Memo, "");
    EXPECT_EQ(b.Texts[0], "");
    EXPECT_EQ(b.SendPort, 3);
    EXPECT_EQ(std::string(b.Code.data(), 4), "05 N");
}

TEST(ButtonInfo, LearnedRemoteKeys) {
    EXPECT_EQ(learnedRemoteKey(0), "00");
    EXPECT_EQ(learnedRemoteKey(10), "0A");
    EXPECT_EQ(learnedRemoteKey(17), "11");
    // 159 is 9 * 16 + 15, hence 9F; the next key, A0, starts with a letter and is no panel
    // command.
    EXPECT_EQ(learnedRemoteKey(159), "9F");
    EXPECT_EQ(learnedRemoteKey(160), "A0");
}

// Cells hold their texts only once one is written; a cell that never had one must still
// compare, copy and clear as ten empty texts (undo compares cells, paste copies them).
TEST(ButtonInfo, TextsBehaveAsTenValuesWrittenOrNot) {
    const CButtonInfo fresh;
    CButtonInfo emptied;
    // Written and cleared again, this cell must equal one whose texts were never touched.
    emptied.Texts[4] = "x";
    emptied.Texts[4].clear();
    EXPECT_EQ(fresh.Texts, emptied.Texts);
    EXPECT_EQ(fresh.GetText(9), "");
    EXPECT_THROW((void)fresh.GetText(10), std::out_of_range);
    for (const std::string& t : fresh.Texts) {
        EXPECT_EQ(t, "");
    }

    CButtonInfo a;
    a.SetGaibuCommand("first.exe");
    a.Texts[9] = "last";
    CButtonInfo copy = a;
    copy.Texts[9] = "changed";
    EXPECT_EQ(a.Texts[9], "last");
    EXPECT_NE(copy.Texts, a.Texts);
    // Assigning a cell without written texts must also remove those the target held.
    copy = fresh;
    EXPECT_EQ(copy.Texts, fresh.Texts);
    copy = a;
    EXPECT_EQ(copy.Texts, a.Texts);
    EXPECT_EQ(copy.GetGaibuCommand(), "first.exe");

    CButtonInfo moved = std::move(copy);
    EXPECT_EQ(moved.Texts[9], "last");
    // From here emptied holds "first.exe" and "last", and moved holds ten empty texts.
    std::swap(moved.Texts, emptied.Texts);
    EXPECT_EQ(emptied.Texts[9], "last");
    EXPECT_EQ(moved.Texts, fresh.Texts);

    emptied.Code = {'R', 'a', ' ', ' '};
    emptied.Tidy(); // an external program keeps its command line only
    EXPECT_EQ(emptied.GetGaibuCommand(), "first.exe");
    EXPECT_EQ(emptied.Texts[9], "");
    emptied.ClearData();
    EXPECT_EQ(emptied.Texts, fresh.Texts);
}
