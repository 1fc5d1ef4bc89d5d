// kikipanel-cli table check and normalize, run as the separate program scripts call.
#include "CliRunner.h"
#include "TableFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kiki;
using kiki::test::cli;
using kiki::test::CliRun;
using kiki::test::readFile;

namespace {

// Path of a file in the golden test data. The extension is left to the caller, because an input
// and its expected output share a stem: kinds.tbl and kinds.expected.tbl.
std::string golden(const char* name) {
    return std::string(KIKI_TEST_DATA) + "/golden/" + name;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

TEST(CliCheckNormalize, NormalizeWritesTheCanonicalFile) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.tbl"));
    for (const char* name : {"hand-edited", "kinds", "maximal"}) {
        SCOPED_TRACE(name);
        // From the second name on, the output of the round before is still there, so this also
        // shows that an existing file is replaced.
        const CliRun r = cli({"table", "normalize", q(golden(name) + ".tbl"), "-o", out});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(readFile(folders::toPath(out)), readFile(golden(name) + ".expected.tbl"));
    }
    // The read asks; with No nothing is written and the status says so.
    QFile::remove(out);
    // The output had to be removed first: the one left by the "maximal" round would make the
    // exists check below fail. The question is printed even though --answer has already settled
    // it.
    CliRun r = cli({"table", "normalize", q(golden("carried.tbl")), "-o", out, "--answer", "no"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringLiteral(u"他のリモコンデータがあります。それらを破棄して続けますか？\n"
                                    u"テーブルファイルが異常です\n"));
    EXPECT_FALSE(QFile::exists(out));
    r = cli({"table", "normalize", q(golden("carried.tbl")), "-o", out, "--answer", "yes"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(folders::toPath(out)), readFile(golden("carried.expected.tbl")));

    // An output that cannot be written is a failure, not a success.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.tbl")));
    // A folder holds the output's name, so the write must fail, and the message has to name it.
    r = cli({"table", "normalize", q(golden("kinds.tbl")), "-o", dir.filePath("taken.tbl")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("taken.tbl")));

#ifndef _WIN32
    // A link in the output's place is not written through: its target keeps its bytes and
    // the reason names the link and where it points.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    test::writeFile(dir, "victim.txt", "keep");
    const QString link = dir.filePath(QStringLiteral("link.tbl"));
    ASSERT_TRUE(QFile::link(victim, link));
    r = cli({"table", "normalize", q(golden("kinds.tbl")), "-o", link});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("link.tbl")));
    EXPECT_TRUE(r.err.contains(QStringLiteral(u"リンクです"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(victim)) << r.err.toStdString();
    EXPECT_EQ(readFile(folders::toPath(victim)), "keep");
    // The link itself must survive as well; replacing it with a regular file would keep the
    // target's bytes but still fail here.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
#endif

    // A missing output or input is wrong usage and gives 2, apart from the 1 of a run that failed
    // or was declined.
    EXPECT_EQ(cli({"table", "normalize", q(golden("kinds.tbl"))}).exitCode, 2);
    EXPECT_EQ(cli({"table", "normalize", "-o", out}).exitCode, 2);
}

TEST(CliCheckNormalize, CheckReadsThenChecksTheBitmap) {
    QTemporaryDir dir;
    // Two cells of 20 by 10 side by side need a picture of 40 by 10. A0 is no panel command and Q
    // is one, so the code check has one cell to ask about.
    const std::string table = "p.bmp\r\n20,10,2,1\r\nA0  Q   \r\n\r\n" +
                              test::sj("<バッファローリモコンデータ>") + "\r\n<END>\r\n";
    const QString path = folders::fromPath(test::writeFile(dir, "t.tbl", table));

    // p.bmp does not exist yet. The unreadable bitmap ends the check before the A0 cell raises its
    // question.
    CliRun r = cli({"table", "check", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringLiteral(u"ＢＭＰファイルが読めません\n"));

    // One pixel row more than the 10 needed is accepted, so the check goes on to the codes, where
    // the answer decides between 1 and 0.
    QImage(40, 11, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("p.bmp")), "BMP");
    r = cli({"table", "check", path, "--answer", "no"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              QStringLiteral(u"機器操作パネル以外の命令があります。無視して続けて良いですか？\n"
                             u"機器操作以外のコマンドがありました\n"));
    r = cli({"table", "check", path, "--answer", "yes"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              QStringLiteral(u"機器操作パネル以外の命令があります。無視して続けて良いですか？\n"));

    // Replaces the same p.bmp with one two pixels too wide, which is refused even though the
    // answer would be yes.
    QImage(42, 10, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("p.bmp")), "BMP");
    r = cli({"table", "check", path, "--answer", "yes"});
    EXPECT_EQ(r.exitCode, 1);
    // The size is checked before the codes: no question.
    EXPECT_EQ(r.out, QStringLiteral(u"画像のサイズと合いません\n"));
}

} // namespace
