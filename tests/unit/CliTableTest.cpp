// kikipanel-cli table commands, run as the separate program that scripts call.
#include "CliRunner.h"
#include "TableFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using kiki::test::cli;
using kiki::test::CliRun;
using kiki::test::code;
using kiki::test::codeText;
using kiki::test::crlf;
using kiki::test::readFile;
using kiki::test::sj;

namespace {

class CliTable : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each test gets its own folder, removed with
    // it.
    QTemporaryDir dir;
    // Uses one fixed name, so a second call in the same test replaces the table of the first.
    QString file(const std::string& bytes) {
        return kiki::folders::fromPath(kiki::test::writeFile(dir, "機器操作A.tbl", bytes));
    }
};

} // namespace

TEST_F(CliTable, DumpPrintsThePanelAsJson) {
    // The code line holds two cells, "00 +" and "R0  ". The lines starting with 00= belong to the
    // first, and 0=calc.exe in the external command section to the second.
    const QString path =
        file(crlf({sj("表.bmp"), "60,40,2,1", "00 +R0  ", "", sj("<バッファローリモコンデータ>"),
                   "    00='" + sj("テレビ"), "    00=SendPort" + sj("Ａ黒"),
                   "    00=" + codeText("電源", 0xAB), "", "<END>", "", sj("<外部コマンド>"),
                   "0=calc.exe", "<END>"}) +
             std::string("\x82\r\n"));
    const CliRun r = cli({"table", "dump", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // An empty result means the table was read; otherwise it holds the text of the fault.
    EXPECT_EQ(o["result"].toString(), QString());
    EXPECT_TRUE(o["questions"].toArray().isEmpty());
    EXPECT_EQ(o["bitmap"].toString(), QStringLiteral(u"表.bmp"));
    EXPECT_EQ(o["buttonWidth"].toInt(), 60);
    EXPECT_EQ(o["buttonHeight"].toInt(), 40);
    EXPECT_EQ(o["columns"].toInt(), 2);
    EXPECT_EQ(o["rows"].toInt(), 1);
    const QJsonArray cells = o["cells"].toArray();
    ASSERT_EQ(cells.size(), 2);
    const QJsonObject c0 = cells[0].toObject();
    EXPECT_EQ(c0["index"].toInt(), 0);
    EXPECT_EQ(c0["code"].toString(), QStringLiteral("00 +"));
    EXPECT_EQ(c0["codeCount"].toInt(), 1);
    EXPECT_EQ(c0["sendPort"].toInt(), 1);
    EXPECT_EQ(c0["memo"].toString(), QStringLiteral(u"テレビ"));
    const QJsonArray texts = c0["texts"].toArray();
    // Ten places are written although codeCount is 1, and the unused ones are empty. A reader has
    // to go by codeCount, not by the length of the array.
    ASSERT_EQ(texts.size(), 10);
    // A learned code is its memo, a tab and 240 bytes as 480 hex digits.
    EXPECT_EQ(texts[0].toString(),
              QStringLiteral(u"電源\t") + QString(QStringLiteral("AB")).repeated(240));
    EXPECT_EQ(texts[1].toString(), QString());
    // For a cell that starts a program, the first text is the command line instead of a learned
    // code.
    EXPECT_EQ(cells[1].toObject()["texts"].toArray()[0].toString(), QStringLiteral("calc.exe"));
    // Blank lines are not carried; the lone lead byte 0x82 is, decoded as U+FFFD.
    EXPECT_EQ(o["carried"].toString(), QStringLiteral(u"\uFFFD\n"));
}

TEST_F(CliTable, AnswersAndExitStatus) {
    const QString unended = file(crlf({"p.bmp", "10,10,1,1", "    "}));
    const QString question =
        QStringLiteral(u"テーブルファイルに異常があります。このまま続けますか？");
    const QString fault = QStringLiteral(u"テーブルファイルが異常です");

    // Without --answer the question counts as answered with no: reading stops with the fault, and
    // the question is still listed in the output.
    CliRun no = cli({"table", "dump", unended});
    EXPECT_EQ(no.exitCode, 1);
    QJsonObject o = QJsonDocument::fromJson(no.out.toUtf8()).object();
    EXPECT_EQ(o["result"].toString(), fault);
    EXPECT_EQ(o["questions"].toArray(), QJsonArray{question});

    // With yes, reading goes on past the same question and the result is empty, so the status
    // becomes 0.
    CliRun yes = cli({"table", "dump", unended, "--answer", "yes"});
    EXPECT_EQ(yes.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(yes.out.toUtf8()).object()["result"].toString(), QString());

    // The option may also stand before the file. check prints the same question and fault as plain
    // lines instead of JSON.
    CliRun check = cli({"table", "check", "--answer", "no", unended});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out, question + "\n" + fault + "\n");
}

TEST_F(CliTable, WrongUsageExitsTwo) {
    const QString ok = file(crlf({"p.bmp", "10,10,1,1", "    "}));
    // In turn: no command, no subcommand, no file, --answer without a value and with an unknown
    // one, two files, and two unknown words. Each gives 2, apart from the 1 of a table that fails
    // to read.
    const QStringList usages[] = {{},
                                  {"table"},
                                  {"table", "dump"},
                                  {"table", "dump", ok, "--answer"},
                                  {"table", "dump", ok, "--answer", "maybe"},
                                  {"table", "dump", ok, ok},
                                  {"table", "frobnicate", ok},
                                  {"nonsense"}};
    for (const auto& args : usages) {
        EXPECT_EQ(cli(args).exitCode, 2) << args.join(' ').toStdString();
    }
    EXPECT_EQ(cli({"--help"}).exitCode, 0);
    EXPECT_EQ(cli({"table", "--help"}).exitCode, 0);
}

// A path that is no table file ends with the usual text and exit status, never an abort or
// a wait.
TEST_F(CliTable, PlacesThatAreNoTableFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.tbl")));
    const QString fifo = dir.filePath(QStringLiteral("fifo.tbl"));
    // With no writer at the other end, opening this pipe for reading would block, and cli() would
    // give up after 30 seconds.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fault = QStringLiteral(u"テーブルファイルが異常です");
    const QString out = dir.filePath(QStringLiteral("out.tbl"));
    for (const QString& path : {dir.filePath(QStringLiteral("folder.tbl")), fifo}) {
        SCOPED_TRACE(path.toStdString());
        const CliRun check = cli({"table", "check", path});
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_EQ(check.out, fault + "\n");
        const CliRun dump = cli({"table", "dump", path});
        EXPECT_EQ(dump.exitCode, 1);
        EXPECT_EQ(QJsonDocument::fromJson(dump.out.toUtf8()).object()["result"].toString(), fault);
        const CliRun normalize = cli({"table", "normalize", path, "-o", out});
        EXPECT_EQ(normalize.exitCode, 1);
        EXPECT_EQ(normalize.out, fault + "\n");
        // A failed read must not leave an output file behind, not even an empty one.
        EXPECT_FALSE(QFile::exists(out));
    }
}

// The dump is written piece by piece; it is the JSON text QJsonDocument writes, whatever
// the texts hold (quotes, backslashes, control bytes, undecodable bytes, kanji).
TEST_F(CliTable, DumpIsTheIndentedJsonQtWrites) {
    // The literal ends after \x80 because a hex escape takes in as many hex digits as follow it.
    // The last byte is a Shift-JIS lead byte without its second half, and the line end comes right
    // after it.
    const std::string odd = "q\"b\\c\x01\x1F\t\x7F\x80" + sj("表") + "\x82";
    const std::string tables[] = {
        crlf({sj("表.bmp"), "60,40,2,1", "00 +R0  ", sj("<バッファローリモコンデータ>"),
              "    00='" + odd, "    00=" + odd, "<END>", sj("<外部コマンド>"), "0=" + odd, "<END>",
              sj("<リモコンデータ>")}),
        crlf({"p.bmp", "10,10,1,1"}), // fails: no cells, no questions
        readFile(std::string(KIKI_TEST_DATA) + "/golden/kinds.tbl"),
    };
    for (const auto& t : tables) {
        const CliRun r = cli({"table", "dump", file(t)});
        const QByteArray out = r.out.toUtf8();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
        // The output is parsed and written again by Qt, so any difference in escaping, indentation
        // or key order shows. QJsonObject sorts its keys, so the dump has to write them sorted
        // too. toJson already ends with a newline and the dump adds one more.
        EXPECT_EQ(out, doc.toJson() + "\n");
    }
}
