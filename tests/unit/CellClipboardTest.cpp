// A cell on the clipboard: its bytes, what a paste stores in the cell it lands in (the rules
// of 登録), what is refused and why, and damaged data that must never get into a panel.
#include "CellClipboard.h"
#include "CPanelTable.h"
#include "MessageBox.h"
#include "TableFixture.h"

#include <QMimeData>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using kiki::editor::CellClip;
using kiki::editor::clipboardCell;
using kiki::editor::decodeCell;
using kiki::editor::encodeCell;
using kiki::editor::registerClip;
using kiki::panel::CButtonInfo;
using kiki::panel::CPanelTable;
using kiki::test::code;
using kiki::test::codeText;
using kiki::test::crlf;
using kiki::test::sj;

const QString damaged =
    QStringLiteral(u"クリップボードのセルのコマンドが壊れているので、貼り付けられません。");

// A grid of blank cells, as the reader leaves a panel.
CPanelTable blankTable(int columns, int rows) {
    CPanelTable t;
    t.BitmapName = "p.bmp";
    t.ButtonWidth = 10;
    t.ButtonHeight = 10;
    t.Columns = columns;
    t.Rows = rows;
    t.Buttons.resize(static_cast<size_t>(columns * rows));
    for (int i = 0; i < columns * rows; ++i) {
        t.Buttons[static_cast<size_t>(i)].SetCode({' ', ' ', ' ', ' '}, i);
    }
    return t;
}

CButtonInfo cellOf(const std::string& code4, int index = 1) {
    CButtonInfo c;
    c.SetCode({code4[0], code4[1], code4[2], code4[3]}, index);
    return c;
}

CButtonInfo learned(const std::string& code4, int codes, int port = 0,
                    const std::string& memo = std::string()) {
    CButtonInfo c = cellOf(code4);
    c.SetSendPort(port);
    c.AddLine("'" + memo);
    for (int i = 0; i < codes; ++i) {
        c.AddLine(codeText("", static_cast<unsigned char>(0x10 + i)));
    }
    return c;
}

CButtonInfo external(const std::string& command) {
    CButtonInfo c = cellOf("R3  ");
    c.SetGaibuCommand(command);
    return c;
}

// Pastes the cell's clipboard bytes into cell `at` of the table; returns the refusal.
QString paste(const CButtonInfo& source, CPanelTable& table, int at) {
    const std::optional<CellClip> clip = decodeCell(encodeCell(source));
    EXPECT_TRUE(clip.has_value());
    return clip ? registerClip(*clip, table, table.GetButton(at)) : QStringLiteral("undecoded");
}

// The bytes are the cell's table-file lines, CR LF ended, CP932 as the file has them: the
// form another running copy of the program reads.
TEST(CellClipboard, BytesAreTableFileLines) {
    CButtonInfo c = learned("1A N", 0, 3, sj("表示"));
    c.AddLine(sj("電源\t") + "0123456789");
    c.AddLine("\tFFFF");
    EXPECT_EQ(encodeCell(c).toStdString(),
              crlf({"1A N", sj("    1A='表示"), sj("    1A=SendPortＢ黒"),
                    sj("    1A=電源\t") + "0123456789", "    1A=\tFFFF"}));
    EXPECT_EQ(encodeCell(external(sj("表.exe /a"))).toStdString(),
              crlf({"R0  ", sj("0=表.exe /a")}));
    EXPECT_EQ(encodeCell(cellOf("XB -")).toStdString(), crlf({"XB -"}));
    EXPECT_EQ(encodeCell(cellOf("    ")).toStdString(), crlf({"    "}));
}

struct PasteCase {
    const char* name;
    CButtonInfo source;
    int target;
    std::string code; // what the target cell holds after the paste
};

// A paste stores what 登録 would store: the key is the target's index, the sending option
// is what the editor's boxes keep for that many codes, a relay action other than ' ' and '-'
// is the one-second one, a relay letter stays its number.
TEST(CellClipboard, PasteStoresWhatRegisteringStores) {
    const PasteCase cases[] = {
        {"learned into cell 0", learned("05 +", 1), 0, "00 +"},
        {"learned into cell 26", learned("05 -", 1), 26, "1A -"},
        {"learned into the last keyed cell", learned("05  ", 2), 159, "9F  "},
        {"one code keeps no N", learned("05 N", 1), 3, "03  "},
        {"two codes keep N", learned("05 N", 2), 3, "03 N"},
        {"two codes drop +", learned("05 +", 2), 3, "03  "},
        {"relay 10 held", cellOf("XA -"), 2, "XA -"},
        {"relay toggled", cellOf("X7  "), 2, "X7  "},
        {"relay odd action", cellOf("X7 x"), 2, "X7 &"},
        {"relay blank number", cellOf("X  &"), 2, "X0 &"},
        {"panel switch", cellOf("Gz  "), 2, "Gz  "},
        {"panel switch, odd tail", cellOf("G7xy"), 2, "G7  "},
        {"external program", external("notepad.exe"), 2, "R   "},
        {"close", cellOf("Qabc"), 2, "Q   "},
        {"none", cellOf("    "), 2, "    "},
        {"none with a tail", cellOf(" X  "), 2, "    "},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPanelTable t = blankTable(20, 10);
        t.GetButton(c.target) = learned("00 +", 3, 2, "old"); // replaced whole
        t.GetButton(c.target).Index = c.target;
        ASSERT_EQ(paste(c.source, t, c.target), QString());
        const CButtonInfo& got = t.GetButton(c.target);
        EXPECT_EQ(code(got), c.code);
        EXPECT_EQ(got.GetIndex(), c.target);
        if (c.source.isLearnedRemote()) {
            EXPECT_EQ(got.GetMemo(), c.source.GetMemo());
            EXPECT_EQ(got.GetSendPort(), c.source.GetSendPort());
            EXPECT_EQ(got.GetCodeCount(), c.source.GetCodeCount());
            for (int i = 0; i < got.GetCodeCount(); ++i) {
                EXPECT_EQ(got.GetText(i), c.source.GetText(i));
            }
        } else if (c.code[0] == 'R') {
            EXPECT_EQ(got.GetGaibuCommand(), c.source.GetGaibuCommand());
            EXPECT_EQ(got.GetCodeCount(), 0);
        }
    }
}

// Texts keep their bytes: a memo with 表 (95 5C), a byte CP932 has two codes for, a row
// whose stored text carries pieces after its code (dropped, as 登録 drops them).
TEST(CellClipboard, TextsKeepTheirBytes) {
    CButtonInfo c = learned("00  ", 0, 1, sj("表") + "\x87\x90");
    c.AddLine(sj("表") + "\t" + codeText("", 0x33).substr(1) + "\textra");
    CPanelTable t = blankTable(3, 2);
    ASSERT_EQ(paste(c, t, 4), QString());
    EXPECT_EQ(t.GetButton(4).GetMemo(), sj("表") + "\x87\x90");
    EXPECT_EQ(t.GetButton(4).GetText(0), sj("表") + "\t" + codeText("", 0x33).substr(1));
}

struct RefusalCase {
    const char* name;
    CButtonInfo source;
    int target;
    int otherExternals; // external-program cells already in the panel
    QString message;
};

TEST(CellClipboard, RefusedPastesChangeNothing) {
    const std::string longMemo(991, 'm');
    const RefusalCase cases[] = {
        {"learned into cell 160", learned("00  ", 1), 160, 0,
         QStringLiteral(u"このセル（160番）には学習リモコン送信を登録できません。"
                        u"登録できるのは0番から159番までのセルです。")},
        {"learned without codes", learned("00  ", 0), 1, 0,
         QStringLiteral(u"リモコン送信データがありません")},
        {"learned with an unlearned code",
         [] {
             CButtonInfo c = learned("00  ", 1);
             c.AddLine("memo\t0123");
             return c;
         }(),
         1, 0, QStringLiteral(u"送信データが学習されていないものがあります。")},
        {"memo too long", learned("00  ", 1, 0, longMemo), 1, 0,
         QStringLiteral(u"メモが長すぎます（991バイト）。990バイトまでにしてください。")},
        {"memo with a control byte", learned("00  ", 1, 0, std::string("a\x1a", 2)), 1, 0,
         QStringLiteral(u"メモに制御文字（U+001A）は入れられません。")},
        {"row memo read as a port line",
         [] {
             CButtonInfo c = cellOf("00  ");
             c.Texts[0] = "SendPortX" + codeText("", 0x11);
             c.CodeCount = 1;
             return c;
         }(),
         1, 0,
         QStringLiteral(u"1番目のデータのメモを「'」や「SendPort」で始めることはできません。")},
        {"external program without a command", external("x"), 1, 0,
         QStringLiteral(u"外部プログラムのコマンドが短すぎます（1バイト）。"
                        u"2バイト以上にしてください。")},
        {"external program with a NUL", external(std::string("ab\0c", 4)), 1, 0,
         QStringLiteral(u"外部プログラムのコマンドに制御文字（U+0000）は入れられません。")},
        {"learned code with a Ctrl-Z",
         [] {
             CButtonInfo c = learned("00  ", 1);
             c.Texts[0][100] = '\x1a';
             return c;
         }(),
         1, 0, damaged},
        {"the 63rd external program", external("notepad.exe"), 1, 62,
         QStringLiteral(u"外部プログラムの実行は１つのパネルに62個までです。保存できません。")},
        {"panel switch to '-'", cellOf("G-  "), 1, 0,
         QStringLiteral(u"パネルファイルコード「-」は使えません。"
                        u"半角の英字か数字を１文字入れてください。")},
        {"relay Z", cellOf("XZ &"), 1, 0,
         QStringLiteral(u"リレー番号が不正です。リレー番号は0～31の数字で入力してください")},
        {"a foreign kind", cellOf("+A  "), 1, 0, damaged},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPanelTable t = blankTable(24, 7);
        for (int i = 0; i < c.otherExternals; ++i) {
            t.GetButton(10 + i).PutCode({'R', ' ', ' ', ' '});
        }
        CButtonInfo& target = t.GetButton(c.target);
        target = learned("00 +", 2, 3, "kept");
        target.Index = c.target;
        const CButtonInfo before = target;
        EXPECT_EQ(paste(c.source, t, c.target), c.message);
        EXPECT_EQ(code(target), code(before));
        EXPECT_EQ(target.GetMemo(), before.GetMemo());
        EXPECT_EQ(target.GetSendPort(), before.GetSendPort());
        EXPECT_EQ(target.Texts, before.Texts);
        EXPECT_EQ(target.GetCodeCount(), before.GetCodeCount());
    }
    // Ten codes, as another program's clipboard may carry.
    std::string ten = crlf({"00  ", "    00='", sj("    00=SendPortＡ黄")});
    for (int i = 0; i < 10; ++i) {
        ten += "    00=" + codeText("", 0x20) + "\r\n";
    }
    const std::optional<CellClip> clip = decodeCell(QByteArray::fromStdString(ten));
    ASSERT_TRUE(clip.has_value());
    CPanelTable ten10 = blankTable(3, 2);
    EXPECT_EQ(registerClip(*clip, ten10, ten10.GetButton(1)),
              QStringLiteral(u"学習コードは１つのセルに9個までです（今は10個）。"
                             u"削除してから登録してください。"));
    EXPECT_EQ(code(ten10.GetButton(1)), "    ");

    // A cell that holds an external program itself is not counted twice.
    CPanelTable t = blankTable(24, 7);
    for (int i = 0; i < 62; ++i) {
        t.GetButton(10 + i).PutCode({'R', ' ', ' ', ' '});
    }
    EXPECT_EQ(paste(external("calc.exe"), t, 10), QString());
    EXPECT_EQ(t.GetButton(10).GetGaibuCommand(), "calc.exe");
}

// What is not a cell of ours is never taken for one.
TEST(CellClipboard, DamagedBytesAreNoCell) {
    const std::string key = "    05=";
    const std::string port = sj("SendPortＡ黄");
    const std::string code = codeText("", 0x11);
    const std::string cases[] = {
        "",
        "Q   ",                                               // no line end
        "Q   \n",                                             // LF alone
        "Q  \r\n",                                            // three code bytes
        "Q    \r\n",                                          // five
        "Q   \r\nextra\r\n",                                  // a line too many
        "Q   \r\n\r\n",                                       // an empty one
        "05  \r\n",                                           // learned without memo or port
        "05  \r\n" + key + "'m\r\n",                          // without its port
        "05  \r\n" + key + "'m\r\n" + key + "SendPortXX\r\n", // an unknown port
        "05  \r\n" + key + "SendPort" + sj("Ａ黄") + "\r\n" + key + "'m\r\n", // swapped
        "05  \r\n    06='m\r\n    06=" + port + "\r\n",                       // another cell's key
        "05  \r\n" + key + "'m\r\n" + key + port + "\r\n05=" + code + "\r\n", // not indented
        "05  \r\n" + key + "'m\r\n" + key + port + "\r\n" + key + "a\rb\r\n", // CR inside
        "R0  \r\n",                                                           // no command line
        "R0  \r\n1=notepad\r\n",                                              // another key
        "R0  \r\n0=a\r\n0=b\r\n",                                             // two command lines
        std::string(70000, 'Q'),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 80));
        EXPECT_FALSE(decodeCell(QByteArray::fromStdString(bytes)).has_value());
        QMimeData data;
        data.setData(QString::fromLatin1(kiki::editor::CellMimeType),
                     QByteArray::fromStdString(bytes));
        data.setText(QStringLiteral("Q"));
        const auto got = clipboardCell(&data);
        EXPECT_FALSE(got.clip.has_value());
        EXPECT_EQ(got.refusal, damaged);
    }
}

// Nothing to paste, or another program's data: said so, nothing taken.
TEST(CellClipboard, WhatIsNotACellIsNamed) {
    const QString empty = QStringLiteral(
        u"クリップボードが空です。貼り付けるには、先にセルのコマンドをコピーしてください。");
    const QString foreign =
        QStringLiteral(u"クリップボードにあるのはセルのコマンドではないので、貼り付けられません。");
    EXPECT_EQ(clipboardCell(nullptr).refusal, empty);
    QMimeData none;
    EXPECT_EQ(clipboardCell(&none).refusal, empty);
    QMimeData emptyText;
    emptyText.setText(QString());
    EXPECT_EQ(clipboardCell(&emptyText).refusal, empty);
    QMimeData text;
    text.setText(QStringLiteral("Q   \r\n")); // a cell's bytes, but as text of another program
    EXPECT_EQ(clipboardCell(&text).refusal, foreign);
    QMimeData html;
    html.setHtml(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(clipboardCell(&html).refusal, foreign);

    QMimeData ours;
    ours.setData(QString::fromLatin1(kiki::editor::CellMimeType), QByteArray("Q   \r\n"));
    const auto got = clipboardCell(&ours);
    ASSERT_TRUE(got.clip.has_value());
    EXPECT_EQ(got.refusal, QString());
    EXPECT_EQ(std::string(got.clip->code.data(), 4), "Q   ");
}

// Random damage to real cells' bytes: decoded or not, whatever a paste accepts is a cell the
// panel can save and read back as it was pasted.
TEST(CellClipboard, DamagedCellsNeverReachAPanelBroken) {
    kiki::ScriptedMessageBox answers(kiki::MessageBox::Answer::No);
    CButtonInfo memoCell = learned("07 -", 2, 2, sj("テレビ"));
    const QByteArray sources[] = {encodeCell(memoCell), encodeCell(external(sj("表.exe"))),
                                  encodeCell(cellOf("XK &")), encodeCell(cellOf("Gq  "))};
    QRandomGenerator rng(19);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = sources[rng.bounded(4)];
        for (int n = 1 + int(rng.bounded(3)); n > 0 && !bytes.isEmpty(); --n) {
            const qsizetype at = rng.bounded(int(bytes.size()));
            switch (rng.bounded(4)) {
            case 0:
                bytes[at] = char(rng.bounded(256));
                break;
            case 1:
                bytes.remove(at, 1 + rng.bounded(8));
                break;
            case 2:
                bytes.insert(at, rng.bounded(2) ? "\r\n" : "\t");
                break;
            default:
                bytes.truncate(at);
                break;
            }
        }
        const std::optional<CellClip> clip = decodeCell(bytes);
        if (!clip) {
            continue;
        }
        CPanelTable t = blankTable(3, 2);
        if (!registerClip(*clip, t, t.GetButton(4)).isEmpty()) {
            continue;
        }
        ++accepted;
        CButtonInfo& pasted = t.GetButton(4);
        ASSERT_TRUE(pasted.IsPanelCommand()) << bytes.toStdString();
        const std::optional<std::string> text = t.TableText();
        ASSERT_TRUE(text.has_value());
        CPanelTable reread;
        ASSERT_EQ(reread.ReadTableData("p.tbl", *text), QString()) << *text;
        ASSERT_TRUE(answers.shown().empty()) << *text;
        const CButtonInfo& back = reread.GetButton(4);
        EXPECT_EQ(code(back)[0], code(pasted)[0]);
        if (pasted.isLearnedRemote()) {
            EXPECT_EQ(code(back), code(pasted));
            EXPECT_EQ(back.GetMemo(), pasted.GetMemo());
            EXPECT_EQ(back.GetSendPort(), pasted.GetSendPort());
            EXPECT_EQ(back.Texts, pasted.Texts);
        } else if (code(pasted)[0] == 'R') {
            EXPECT_EQ(back.GetGaibuCommand(), pasted.GetGaibuCommand());
        } else {
            EXPECT_EQ(code(back), code(pasted));
        }
    }
    EXPECT_GT(accepted, 100); // the damage left enough cells whole to test the rest
}

} // namespace
