/*
 * Writes small table files into a temporary folder, has CPanelTable read them, and checks the
 * returned text, the cells that were filled and the questions that were asked. A file holds the
 * bitmap name, a size line (cell width, cell height, columns, rows), one grid line per row with
 * four bytes per cell, and then sections closed by <END>. A read returns an empty string when it
 * succeeds and tableFaultText() when it fails. Questions reach a ScriptedMessageBox, which takes
 * its answers from a queue and records what was asked, so it has to exist before the read starts.
 */
#include "CPanelTable.h"
#include "MessageBox.h"
#include "TableFixture.h"

#include <QDir>
#include <gtest/gtest.h>
#include <set>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace kiki;
using namespace kiki::panel;
using kiki::test::code;
using kiki::test::codeText;
using kiki::test::crlf;
using kiki::test::sj;

namespace {

class TableReader : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // No is the answer when nothing is queued, and a No makes the read fail. A question that a
    // test did not expect therefore also shows up as a fault text.
    ScriptedMessageBox boxes{MessageBox::Answer::No};
    CPanelTable table;

    // Every call writes the same table.tbl and reads into the same table, so a second call in one
    // test replaces the first file and its panel.
    QString read(const std::string& bytes) {
        const auto path = test::writeFile(dir, "table.tbl", bytes);
        return table.ReadTable(path);
    }
    std::vector<QString> questions() const { return boxes.texts(); }
};

// A panel 3 across, 2 down: a learned-remote cell, a relay, an external program,
// a panel switch, a close and an empty cell.
std::string canonical() {
    // Cells are numbered row by row: the 12 bytes of row 0 give "01 +", "X5 &" and "R0  " as cells
    // 0 to 2, and row 1 gives "Gb  ", "Q   " and a blank cell as 3 to 5. The 01= lines find cell 0
    // by its first two bytes; the 0= line finds the R cell by its second byte.
    return crlf({"panel.bmp", "60,40,3,2", "01 +X5 &R0  ", "Gb  Q       ", "",
                 sj("<バッファローリモコンデータ>"), "    01='" + sj("テレビ"),
                 "    01=SendPort" + sj("Ｂ黄"), "    01=" + codeText("電源", 0x12),
                 "    01=" + codeText("", 0xFF), "", "<END>", "", sj("<外部コマンド>"),
                 "0=notepad.exe " + sj("表示.txt"), "<END>"});
}

} // namespace

TEST_F(TableReader, CanonicalFileReadsWithoutQuestion) {
    ASSERT_EQ(read(canonical()), QString());
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(table.BitmapName, "panel.bmp");
    EXPECT_EQ(table.ButtonWidth, 60);
    EXPECT_EQ(table.ButtonHeight, 40);
    EXPECT_EQ(table.Columns, 3);
    EXPECT_EQ(table.Rows, 2);
    ASSERT_EQ(table.Buttons.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(table.Buttons[static_cast<size_t>(i)].Index, i);
    }
    const auto& learned = table.GetButton(0);
    EXPECT_EQ(code(learned), "01 +");
    EXPECT_EQ(learned.Memo, sj("テレビ"));
    // Of the four 01= lines one is the memo, one the port and two are codes. The port text is
    // stored as the number 2 and does not add to CodeCount.
    EXPECT_EQ(learned.SendPort, 2);
    ASSERT_EQ(learned.CodeCount, 2);
    EXPECT_EQ(learned.Texts[0], codeText("電源", 0x12));
    EXPECT_EQ(learned.Texts[1], codeText("", 0xFF));
    EXPECT_EQ(code(table.GetButton(1)), "X5 &");
    EXPECT_EQ(code(table.GetButton(2)), "R0  ");
    EXPECT_EQ(table.GetButton(2).GetGaibuCommand(), "notepad.exe " + sj("表示.txt"));
    EXPECT_EQ(code(table.GetButton(3)), "Gb  ");
    EXPECT_EQ(code(table.GetButton(4)), "Q   ");
    EXPECT_EQ(code(table.GetButton(5)), "    ");
    // The blank lines between the sections are not data: nothing is carried.
    EXPECT_EQ(table.OtherRemoconData, "");
    EXPECT_EQ(table.Folder, folders::toPath(dir.path()));
    EXPECT_EQ(table.GetBitmapPath(), folders::toPath(dir.path()) / "panel.bmp");
}

TEST_F(TableReader, NewPanelWithEmptyBuffaloSectionReadsWithoutQuestion) {
    // A section without lines is enough: its <END> ends the file properly. The same kind of grid
    // with no section after it draws the fault question, as the "after grid" rows of
    // QuestionsAndAnswers show.
    EXPECT_EQ(read(crlf({"n.bmp", "10,10,2,1", "        ", "", sj("<バッファローリモコンデータ>"),
                         "<END>"})),
              QString());
    EXPECT_TRUE(questions().empty());
}

TEST_F(TableReader, LoneLineFeedsEndLinesToo) {
    std::string s = canonical();
    std::string lf;
    for (char c : s) {
        // Dropping each CR cannot damage the Japanese text, since no byte of a double-byte CP932
        // character is 0x0D.
        if (c != '\r') {
            lf.push_back(c);
        }
    }
    ASSERT_EQ(read(lf), QString());
    EXPECT_EQ(table.GetButton(0).CodeCount, 2);
    EXPECT_EQ(table.GetButton(2).GetGaibuCommand(), "notepad.exe " + sj("表示.txt"));
}

TEST_F(TableReader, HandEditedBuffaloSection) {
    const std::string file =
        crlf({"p.bmp", "10,10,2,1", "00  01 N", sj("<バッファローリモコンデータ>"),
              "\t00 = '" + sj("インデント"), "  ' 00=" + codeText("comment", 1),
              "'00=" + codeText("comment", 2), "", "   ", "01",
              "01=", "01xyz=SendPort" + sj("Ｂ黒"), "01=" + codeText("a", 3), "\t  <END>"});
    // No question also shows that the indented <END> closed the Buffalo section. The external
    // section is stricter, see EndInExternalSectionMustStandAlone.
    ASSERT_EQ(read(file), QString());
    EXPECT_TRUE(questions().empty());
    const auto& c0 = table.GetButton(0);
    // The value starts right after the first '=': with its space it is no memo but a code,
    // and neither comment line reached the cell.
    EXPECT_EQ(c0.Memo, "");
    ASSERT_EQ(c0.CodeCount, 1);
    EXPECT_EQ(c0.Texts[0], " '" + sj("インデント"));
    const auto& c1 = table.GetButton(1);
    // The key is the first two characters, so "01xyz=" still reaches cell "01 N". The lines "01"
    // and "01=" carry no value and leave no empty code behind.
    EXPECT_EQ(c1.SendPort, 3);
    ASSERT_EQ(c1.CodeCount, 1);
    EXPECT_EQ(c1.Texts[0], codeText("a", 3));
}

// The keys of the value lines, as the folder check gets them: whether a cell has the key or
// not, from every Buffalo section, never from comments, lines without a value or other
// sections.
TEST_F(TableReader, NotesGetTheKeysOfTheValueLines) {
    const std::string file =
        crlf({"p.bmp", "10,10,2,1", "00  01 N", sj("<バッファローリモコンデータ>"), "\t00 = 'x",
              "' 01=" + codeText("comment", 1), "01=", "01", "7F=" + codeText("", 2), "<END>", "",
              sj("<外部コマンド>"), "55=" + codeText("", 3), "<END>",
              sj("<バッファローリモコンデータ>"), "9A=" + codeText("", 4), "<END>"});
    TableReadNotes notes;
    // The bytes are passed directly, so p.tbl is only a name here and is not created.
    ASSERT_EQ(table.ReadTableData(folders::toPath(dir.path()) / "p.tbl", file, nullptr, &notes),
              QString());
    EXPECT_TRUE(questions().empty());
    // 7F and 9A are listed although no cell has these keys, and 9A comes from a second Buffalo
    // section. 01 is missing because its lines are a comment, an empty value and a line without
    // '='; 55 is missing because it stands in the external section.
    EXPECT_EQ(notes.keysWithLines, (std::set<std::string>{"00", "7F", "9A"}));
    EXPECT_EQ(table.GetButton(0).Texts[0], " 'x");
    EXPECT_EQ(table.GetButton(1).CodeCount, 0);
}

TEST_F(TableReader, StrayEndOpensDiscardedSection) {
    const std::string file = crlf({"p.bmp", "10,10,1,1", "    ", "<END>", "junk", "<END>",
                                   sj("<バッファローリモコンデータ>"), "<END>"});
    // The first <END> has no section to close, so it opens one that holds "junk", and the second
    // <END> closes that. One question is asked, the default No answers it, and the read fails.
    EXPECT_EQ(read(file), tableFaultText());
    EXPECT_EQ(questions(), std::vector<QString>{test::discardQuestion()});
}

TEST_F(TableReader, CarriedLinesKeepTheirFirstWordOnly) {
    const std::string file =
        crlf({"p.bmp", "10,10,1,1", "    ", "", "  " + sj("<リモコン") + " dropped",
              sj("<リモコンデータ>") + " x", sj("データ>"), sj("<外部コマンド>"), "<END>", "  ",
              sj("<リモコンデータ>")});
    // The carried lines stand before and after the external section and keep their file order.
    // Each is cut at the first space after its leading blanks, so " dropped" and " x" are lost.
    ASSERT_EQ(read(file), QString());
    EXPECT_TRUE(questions().empty());
    // Blank lines and lines of spaces only are not carried.
    EXPECT_EQ(table.OtherRemoconData, sj("<リモコン") + "\n" + sj("<リモコンデータ>") + "\n" +
                                          sj("データ>") + "\n" + sj("<リモコンデータ>") + "\n");
}

TEST_F(TableReader, QuestionsAndAnswers) {
    const std::string discarded = crlf({"p.bmp", "10,10,1,1", "    ", "<OTHER>", "x=1", "<END>",
                                        sj("<バッファローリモコンデータ>"), "<END>"});
    const std::string unended =
        crlf({"p.bmp", "10,10,1,1", "    ", sj("<バッファローリモコンデータ>")});
    // "<END> not the end" closes nothing because of the text after it, so the file runs out and
    // the fault question follows the discard question.
    const std::string both =
        crlf({"p.bmp", "10,10,1,1", "    ", "\t" + sj("<外部コマンド>"), "<END> not the end"});
    const std::string afterGrid = crlf({"p.bmp", "10,10,1,1", "    "});
    struct Row {
        const char* name;
        std::string file;
        std::vector<MessageBox::Answer> answers;
        std::vector<QString> asked;
        bool ok;
    };
    using A = MessageBox::Answer;
    // A No does not cut the read short: in "both no then yes" the second question is still asked,
    // and the later Yes does not undo the No. The read succeeds only when every question asked
    // gets a Yes.
    const Row rows[] = {
        {"discarded yes", discarded, {A::Yes}, {test::discardQuestion()}, true},
        {"discarded no", discarded, {A::No}, {test::discardQuestion()}, false},
        {"unended yes", unended, {A::Yes}, {test::faultQuestion()}, true},
        {"unended no", unended, {A::No}, {test::faultQuestion()}, false},
        {"after grid yes", afterGrid, {A::Yes}, {test::faultQuestion()}, true},
        {"after grid no", afterGrid, {A::No}, {test::faultQuestion()}, false},
        {"both yes",
         both,
         {A::Yes, A::Yes},
         {test::discardQuestion(), test::faultQuestion()},
         true},
        {"both no then yes",
         both,
         {A::No, A::Yes},
         {test::discardQuestion(), test::faultQuestion()},
         false},
        {"both yes then no",
         both,
         {A::Yes, A::No},
         {test::discardQuestion(), test::faultQuestion()},
         false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Takes over from the fixture's boxes for this round, so its record holds the questions of
        // this one file.
        ScriptedMessageBox scripted;
        for (auto a : r.answers) {
            scripted.queueAnswer(a);
        }
        CPanelTable t;
        const auto path = test::writeFile(dir, "q.tbl", r.file);
        EXPECT_EQ(t.ReadTable(path), r.ok ? QString() : tableFaultText());
        EXPECT_EQ(scripted.texts(), r.asked);
        for (const auto& s : scripted.shown()) {
            EXPECT_EQ(s.caption, QStringLiteral(u"注意"));
        }
    }
}

TEST_F(TableReader, DiscardedLinesAreNotCarried) {
    const std::string file = crlf({"p.bmp", "10,10,1,1", "    ", "<OTHER>", "", "x=1", "<END>"});
    // Only one Yes is queued. A second question would get the default No and fail the read, so
    // success also proves that the closed section leaves no fault to ask about.
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_EQ(read(file), QString());
    EXPECT_EQ(table.OtherRemoconData, "");
}

TEST_F(TableReader, GridRowsShortAndLong) {
    // Row 0 misses three bytes, row 1 misses a whole cell and a half, row 2 is too long.
    const std::string file = crlf({"p.bmp", "10,10,3,3", "X1 &X2 &X", "Q   G", "R   R   R   XYZW",
                                   sj("<バッファローリモコンデータ>"), "<END>"});
    ASSERT_EQ(read(file), QString());
    // Rows are cut into four-byte cells and missing bytes become spaces. Row 0 has 9 of its 12
    // bytes, so "X" becomes "X   "; row 1 has 5, which leaves its last cell blank; row 2 has 16,
    // and its "XYZW" is dropped instead of moving on to another cell.
    const char* expected[] = {"X1 &", "X2 &", "X   ", "Q   ", "G   ",
                              "    ", "R   ", "R   ", "R   "};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(code(table.GetButton(i)), expected[i]) << i;
    }
}

TEST_F(TableReader, WideGridRowIsReadWhole) {
    // 30 cells: longer than the old 98-byte line limit, and still read as one row.
    std::string row;
    for (int i = 0; i < 30; ++i) {
        row += "X" + std::string(1, "0123456789ABCDEFGHIJKLMNOPQRSTUV"[i]) + " &";
    }
    ASSERT_EQ(
        read(crlf({"p.bmp", "10,10,30,2", row, row, sj("<バッファローリモコンデータ>"), "<END>"})),
        QString());
    // Each row is 30 * 4 = 120 bytes and its last cell uses letter 29, 'T'. Cell 59 is the last of
    // row 1; it would differ if the rest of row 0 had been taken for the next row.
    EXPECT_EQ(code(table.GetButton(29)), "XT &");
    EXPECT_EQ(code(table.GetButton(59)), "XT &");
}

TEST_F(TableReader, KeyCollisionFillsTheLowerIndexOnly) {
    const std::string file =
        crlf({"p.bmp", "10,10,3,1", "05  X1  05 +", sj("<バッファローリモコンデータ>"),
              "    05='first", "    05=" + codeText("", 9), "<END>"});
    // Cells 0 and 2 differ only in their fourth byte, which is not part of the key, so both answer
    // to 05. The memo and the code both go to cell 0.
    ASSERT_EQ(read(file), QString());
    EXPECT_EQ(table.GetButton(0).CodeCount, 1);
    EXPECT_EQ(table.GetButton(0).Memo, "first");
    EXPECT_EQ(table.GetButton(2).CodeCount, 0);
    EXPECT_EQ(table.GetButton(2).Memo, "");
}

TEST_F(TableReader, TenthCodeAndLinesAfterTheNinthAreDropped) {
    std::vector<std::string> lines{"p.bmp", "10,10,1,1", "00  ",
                                   sj("<バッファローリモコンデータ>")};
    for (int i = 0; i < 10; ++i) {
        lines.push_back("    00=" + codeText("", static_cast<unsigned char>(i)));
    }
    lines.push_back("    00='late memo");
    lines.push_back("<END>");
    std::string file;
    for (const auto& l : lines) {
        file += l + "\r\n";
    }
    ASSERT_EQ(read(file), QString());
    const auto& b = table.GetButton(0);
    // Fills 0 to 8 take the nine places and fill 9 is dropped. Texts[9] exists but stays empty,
    // and the memo line is refused as well because it comes after the ninth code.
    EXPECT_EQ(b.CodeCount, 9);
    EXPECT_EQ(b.Texts[8], codeText("", 8));
    EXPECT_EQ(b.Texts[9], "");
    EXPECT_EQ(b.Memo, "");
}

TEST_F(TableReader, ExternalCommandsFillTheLeftmostMatchInEveryRow) {
    const std::string file = crlf({"p.bmp", "10,10,3,2", "X1  R3  R3  ", "R1  Q   R3  ",
                                   sj("<外部コマンド>"), "3=calc.exe", "1=", "x", " 4=never",
                                   "<END>", sj("<バッファローリモコンデータ>"), "<END>"});
    // Row 0 has R3 in cells 1 and 2 and only cell 1 is filled; row 1 has it in cell 5, which gets
    // the same command. "1=" leaves R1 in cell 3 without a command.
    ASSERT_EQ(read(file), QString());
    EXPECT_EQ(table.GetButton(1).GetGaibuCommand(), "calc.exe");
    EXPECT_EQ(table.GetButton(2).GetGaibuCommand(), "");
    EXPECT_EQ(table.GetButton(3).GetGaibuCommand(), "");
    EXPECT_EQ(table.GetButton(5).GetGaibuCommand(), "calc.exe");
}

TEST_F(TableReader, EndInExternalSectionMustStandAlone) {
    const std::string file =
        crlf({"p.bmp", "10,10,1,1", "R0  ", sj("<外部コマンド>"), " <END>", "0=x.exe", "<END>"});
    // The indented <END> does not close the section, so the 0= line after it still reaches the
    // cell.
    ASSERT_EQ(read(file), QString());
    EXPECT_EQ(table.GetButton(0).GetGaibuCommand(), "x.exe");
}

TEST_F(TableReader, BrokenHeadsFailWithoutQuestion) {
    const std::string tail = crlf({"    ", sj("<バッファローリモコンデータ>"), "<END>"});
    // "10,,10,1" fails because neighbouring commas count as one, which leaves three numbers. 100
    // by 101 makes 10100 cells, just above the 10000 that TextBeyondWhatAFileHoldsIsRefused reads,
    // and the largest pair has a product that overflows 32 bits. The last two lack a second grid
    // row: a short row is padded, but an empty line is no row.
    const std::string cases[] = {
        "",
        crlf({""}) + crlf({"10,10,1,1"}) + tail,
        crlf({"p.bmp"}),
        crlf({"p.bmp", "10,10,1"}) + tail,
        crlf({"p.bmp", "10,,10,1"}) + tail,
        crlf({"p.bmp", "0,10,1,1"}) + tail,
        crlf({"p.bmp", "10,10,-1,1"}) + tail,
        crlf({"p.bmp", "10,10,0,1"}) + tail,
        crlf({"p.bmp", "10,10,1,x"}) + tail,
        crlf({"p.bmp", "10,10,100,101"}) + tail,
        crlf({"p.bmp", "10,10,99999999999999999999,1"}) + tail,
        crlf({"p.bmp", "10,10,2147483647,2147483647"}) + tail,
        crlf({"p.bmp", "10,10,1,2", "    "}),
        crlf({"p.bmp", "10,10,1,2", "    ", ""}) + tail,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c);
        CPanelTable t;
        EXPECT_EQ(t.ReadTable(test::writeFile(dir, "b.tbl", c)), tableFaultText());
    }
    EXPECT_TRUE(questions().empty());
}

TEST_F(TableReader, SizeLineReadsLikeAtol) {
    ASSERT_EQ(read(crlf({"p.bmp", " +12, 8px,,2,1,extra", "        ",
                         sj("<バッファローリモコンデータ>"), "<END>"})),
              QString());
    // Leading blanks, a plus sign and trailing letters are accepted, so " +12" is 12 and " 8px" is
    // 8. The double comma is one separator, which makes 2 and 1 the grid, and the fifth field is
    // ignored.
    EXPECT_EQ(table.ButtonWidth, 12);
    EXPECT_EQ(table.ButtonHeight, 8);
    EXPECT_EQ(table.Columns, 2);
    EXPECT_EQ(table.Rows, 1);
}

TEST_F(TableReader, HostileBitmapNamesAreRefused) {
    // The name is later joined to the table's folder, so anything that could lead out of that
    // folder fails the whole read. "\x82" is the first half of a double-byte character with no
    // second half. The device names are refused on every platform, not just on Windows.
    const std::string names[] = {"../escape.bmp", "sub/p.bmp", "sub\\p.bmp", "C:p.bmp",
                                 "C:\\Windows\\p.bmp", "/etc/passwd", ".", "..",
                                 std::string("a\x01.bmp"), std::string("\x82"),
                                 // Windows device names, whatever the extension or letter case.
                                 "CON.bmp", "nul", "Com3.bmp", "LPT1.bmp", "aux .bmp", "CONIN$.bmp",
                                 // Longer than any file system allows: 256 characters.
                                 std::string(252, 'a') + ".bmp"};
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        CPanelTable t;
        const std::string file =
            crlf({n, "10,10,1,1", "    ", sj("<バッファローリモコンデータ>"), "<END>"});
        EXPECT_EQ(t.ReadTable(test::writeFile(dir, "h.tbl", file)), tableFaultText());
    }
    // Names that only begin like a device name are plain names.
    for (const char* n : {"CONSOLE.bmp", "com10.bmp", "nul1.bmp", "lpt.bmp"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(read(crlf({n, "10,10,1,1", "    ", sj("<バッファローリモコンデータ>"), "<END>"})),
                  QString());
    }
    // A double-byte name whose trail byte is 0x5C is a plain name.
    EXPECT_EQ(read(crlf({sj("表.bmp"), "10,10,1,1", "    ", sj("<バッファローリモコンデータ>"),
                         "<END>"})),
              QString());
    EXPECT_EQ(table.GetBitmapPath().filename(), folders::toPath(QStringLiteral(u"表.bmp")));
    // 255 characters (506 bytes) still name a file.
    std::string longest;
    // 251 double-byte characters and ".bmp" make 255 characters in 251 * 2 + 4 = 506 bytes, so the
    // limit counts characters and not bytes.
    for (int i = 0; i < 251; ++i) {
        longest += sj("表");
    }
    longest += ".bmp";
    CPanelTable t;
    EXPECT_EQ(t.ReadTable(test::writeFile(dir, "l.tbl",
                                          crlf({longest, "10,10,1,1", "    ",
                                                sj("<バッファローリモコンデータ>"), "<END>"}))),
              QString());
}

// Places that are no readable table file fail with the usual text: no question, no
// exception, no wait.
TEST_F(TableReader, PlacesThatAreNoTableFileFail) {
    const auto folder = folders::toPath(dir.path());
    // A file of exactly the largest size read (a long comment in its one section), and one
    // with a byte more.
    const std::string head =
        crlf({"p.bmp", "10,10,1,1", "    ", sj("<バッファローリモコンデータ>")});
    const std::string tail = crlf({"<END>"});
    // The 3 stands for the apostrophe that starts the comment line and the CR LF that ends it. The
    // file then has exactly MaxTableFileBytes, and the "\n" added for over.tbl takes it one byte
    // past.
    const size_t comment = static_cast<size_t>(MaxTableFileBytes) - head.size() - tail.size() - 3;
    const std::string largest = head + "'" + std::string(comment, 'x') + "\r\n" + tail;
    ASSERT_EQ(largest.size(), static_cast<size_t>(MaxTableFileBytes));
    test::writeFile(dir, "largest.tbl", largest);
    test::writeFile(dir, "over.tbl", largest + "\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.tbl")));
    struct Row {
        const char* name;
        std::filesystem::path path;
        bool ok;
    };
    std::vector<Row> rows = {
        {"missing", folder / "none.tbl", false},
        {"directory", folder / "folder.tbl", false},
        {"largest size", folder / "largest.tbl", true},
        {"one byte over", folder / "over.tbl", false},
    };
#ifndef _WIN32
    // A pipe would block a plain read; a file the kernel refuses to read reports an error.
    ASSERT_EQ(::mkfifo((folder / "fifo.tbl").c_str(), 0600), 0);
    rows.push_back({"fifo", folder / "fifo.tbl", false});
    // Opening this file works, but reading from its start fails, so the error comes from the read
    // and not from the open.
    rows.push_back({"unreadable", "/proc/self/mem", false});
#endif
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CPanelTable t;
        EXPECT_EQ(t.ReadTable(r.path), r.ok ? QString() : tableFaultText());
    }
    EXPECT_TRUE(questions().empty());
}

// An external-command line fills a cell in every row: a small file must not make a table
// that holds more than any table file may.
TEST_F(TableReader, TextBeyondWhatAFileHoldsIsRefused) {
    // With one column each R0 cell is the leftmost match of its row, so a single 0= line is stored
    // 10000 times. 800 characters make 8,000,000 bytes of text and 900 make 9,000,000, both from
    // files of about 61 KB; the limit lies between the two.
    const int rows = 10000;
    std::string file = crlf({"p.bmp", "10,10,1," + std::to_string(rows)});
    for (int r = 0; r < rows; ++r) {
        file += "R0  \r\n";
    }
    const std::string within = file + crlf({sj("<外部コマンド>"), "0=" + std::string(800, 'c'),
                                            "<END>", sj("<バッファローリモコンデータ>"), "<END>"});
    const std::string beyond = file + crlf({sj("<外部コマンド>"), "0=" + std::string(900, 'c'),
                                            "<END>", sj("<バッファローリモコンデータ>"), "<END>"});
    ASSERT_EQ(read(within), QString());
    EXPECT_EQ(table.GetButton(rows - 1).GetGaibuCommand(), std::string(800, 'c'));
    // A fresh table takes the refused read, apart from the one that has just been filled.
    CPanelTable t;
    EXPECT_EQ(t.ReadTable(test::writeFile(dir, "beyond.tbl", beyond)), tableFaultText());
    EXPECT_TRUE(questions().empty());
}

// The same read of bytes already in memory: no file is touched.
TEST_F(TableReader, BytesInMemoryReadAsTheFile) {
    const auto path = folders::toPath(dir.path()) / "never-written.tbl";
    // The path still matters without a file: TablePath and Folder are taken from it, and the
    // bitmap is looked up in that folder.
    ASSERT_EQ(table.ReadTableData(path, canonical()), QString());
    EXPECT_EQ(table.TablePath, path);
    EXPECT_EQ(table.Folder, folders::toPath(dir.path()));
    EXPECT_EQ(table.GetButton(2).GetGaibuCommand(), "notepad.exe " + sj("表示.txt"));
    EXPECT_FALSE(std::filesystem::exists(path));
}
