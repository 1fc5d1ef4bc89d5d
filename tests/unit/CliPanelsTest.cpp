// kikipanel-cli panels lint|map on a small site that has each problem once
// (tests/data/panelset, written by make_panelset.py; its expected files by hand).
#include "CliRunner.h"
#include "TableFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using kiki::test::cli;
using kiki::test::CliRun;

namespace {

// KIKI_TEST_DATA has to be a string literal defined by the build, since it is joined to
// "/panelset" at compile time. Tests read this folder in place; one that changes files, or checks
// that nothing changes, works on a copy made by copySite.
const QString Site = QStringLiteral(KIKI_TEST_DATA "/panelset");

// A file that does not open is recorded as a failure and gives empty text. ASSERT_TRUE cannot be
// used here because it returns without a value.
QString fileText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Every file under a folder with its size, time and digest.
std::map<QString, QString> snapshot(const QString& folder) {
    // Keyed by path, so two snapshots compare equal whatever order the iterator finds the files
    // in. A file added, removed or renamed changes the keys; one rewritten changes its value.
    std::map<QString, QString> out;
    // Hidden and system entries are asked for as well, so that a dot file left behind by the
    // program would show.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The modification time in milliseconds, then the SHA-256 in hex. The time catches a file
        // rewritten with the very same bytes, which the digest alone would miss.
        out[path] = QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()) +
                    QString::fromLatin1(
                        QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

// A copy of the site in a temporary folder.
void copySite(const QString& to) {
    // The copy keeps the two folder names, because the tests pass work and publish to the program
    // separately.
    for (const char* sub : {"work", "publish"}) {
        QDir().mkpath(to + "/" + sub);
        const QDir from(Site + "/" + sub);
        for (const QString& name : from.entryList(QDir::Files)) {
            // QFile::copy does not overwrite, so the target folder must not hold these names yet.
            // A failed ASSERT leaves copySite only; the calling test goes on.
            ASSERT_TRUE(QFile::copy(from.filePath(name), to + "/" + sub + "/" + name));
        }
    }
}

} // namespace

TEST(CliPanels, LintJsonListsEveryProblemOfTheSite) {
    const CliRun r =
        cli({"panels", "lint", Site + "/work", "--publish", Site + "/publish", "--json"});
    // Exit status 1 stands for a run that worked and found problems. 0 means none were found, and
    // 2 a run that could not be done.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // Compared as whole text, so the order of the problems and the layout of the JSON are part of
    // what is fixed here.
    EXPECT_EQ(r.out, fileText(Site + "/expected.json"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(CliPanels, LintTextGivesOneLinePerProblem) {
    const CliRun r = cli({"panels", "lint", Site + "/work", "--publish", Site + "/publish"});
    EXPECT_EQ(r.exitCode, 1);
    // The last line ends with a newline too, which would otherwise count as one more, empty line.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // The count belongs to the data: a problem added to or taken from the site changes this number
    // as well as expected.json.
    EXPECT_EQ(lines.size(), 21);
    // The two lines looked for show both forms: a problem of one cell has its number after the
    // panel's name, a problem of the whole panel has none. The code in square brackets ends each
    // of them.
    EXPECT_TRUE(lines.contains(
        QStringLiteral(u"機器操作B.tbl セル1: 切替先のパネル「機器操作Z.tbl」がありません "
                       u"[switch-target-missing]")))
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains(
        QStringLiteral(u"機器操作C.tbl: ビットマップ「c.bmp」がありません [bitmap-missing]")));
}

TEST(CliPanels, LintReadsAndNeverWrites) {
    QTemporaryDir dir;
    copySite(dir.path());
    // Taken after copying and before the run, so the only writes that could make a difference are
    // the program's.
    const auto before = snapshot(dir.path());
    const CliRun r = cli(
        {"panels", "lint", dir.path() + "/work", "--publish", dir.path() + "/publish", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    // The same expected file serves for a copy in another place, so the report must not contain
    // the path of the folder it was run on.
    EXPECT_EQ(r.out, fileText(Site + "/expected.json"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(CliPanels, WithoutPublishComparisonNoPublishedProblems) {
    const CliRun r = cli({"panels", "lint", Site + "/work", "--no-publish"});
    EXPECT_EQ(r.exitCode, 1);
    // The open bracket and prefix match every code that starts with "published-". The
    // bitmap-shared check below shows that the other checks still ran, so an empty report would
    // not pass.
    EXPECT_FALSE(r.out.contains(QStringLiteral("[published-")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("[bitmap-shared]")));
}

TEST(CliPanels, ASoundSiteHasNoProblem) {
    QTemporaryDir dir;
    copySite(dir.path());
    // Panel A and the panels it switches to, B made to switch back to A only.
    const QString work = dir.path() + "/work";
    const QString publish = dir.path() + "/publish";
    for (const QString& d : {work, publish}) {
        for (const QString& name : QDir(d).entryList(QDir::Files)) {
            // What stays: names with a capital A, the three bitmaps a, b and c, and the tables of
            // B and C. The comparison minds letter case, so a.bmp is not covered by the "A" test
            // and needs its own condition.
            if (!name.contains(QStringLiteral("A")) && name != QStringLiteral("a.bmp") &&
                name != QStringLiteral("b.bmp") && !name.endsWith(QStringLiteral("B.tbl")) &&
                name != QStringLiteral("c.bmp") && !name.endsWith(QStringLiteral("C.tbl"))) {
                ASSERT_TRUE(QFile::remove(d + "/" + name));
            }
        }
    }
    // C gets a bitmap; B switches to a in lower case, which names 機器操作A.tbl.
    for (const QString& d : {work, publish}) {
        // The table of C names c.bmp, which the unchanged site lacks in work. The copy is called
        // C.BMP, so on a file system that tells letter case apart the site is sound only if the
        // program matches bitmap names without regard to case.
        ASSERT_TRUE(QFile::copy(d + "/a.bmp", d + "/C.BMP"));
        QFile b(d + QStringLiteral(u"/機器操作B.tbl"));
        ASSERT_TRUE(b.open(QIODevice::ReadWrite));
        QByteArray bytes = b.readAll();
        // Each cell has four characters. Cell 0 goes from "GA  " to "Ga  ", and cell 1 from "GZ
        // ", whose target does not exist, to "Q   ", which closes the panel. Both texts are eight
        // bytes long, so the line keeps its length and the cells after it their places.
        bytes.replace("GA  GZ  ", "Ga  Q   ");
        // Reading left the position at the end. Cutting the file to nothing also brings the
        // position back to the start; without this the new bytes would be added after the old
        // ones.
        b.resize(0);
        b.write(bytes);
    }
    const CliRun r = cli({"panels", "lint", work, "--publish", publish});
    // Nothing to report means status 0 and no output at all, not even a summary line.
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();

    const CliRun m = cli({"panels", "map", work, "--dot"});
    EXPECT_EQ(m.exitCode, 0);
    // A node is named by what follows 機器操作 in the file name, and the edge is labelled with the
    // number of the switching cell. B now says "a" in lower case, yet the edge must lead to "A",
    // the panel that exists, and not to a second node.
    EXPECT_TRUE(m.out.contains(QStringLiteral("\"B\" -> \"A\" [label=\"0\"];")))
        << m.out.toStdString();
    EXPECT_FALSE(m.out.contains(QStringLiteral("missing")));
}

TEST(CliPanels, AFolderThatCannotBeReadStopsWithItsReason) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/plain.txt";
    QFile f(file);
    // Opening for writing creates the file, which stays empty. It only has to exist and be no
    // folder.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        QStringList args;
        QString reason;
    };
    // Three ways to fail: a folder that is not there, a path that is a file, and a command line
    // that makes no sense. The last kind covers --publish without a folder, --no-publish together
    // with --publish, two folders to check, and an unknown subcommand.
    const Case cases[] = {
        {{"panels", "lint", dir.path() + "/none"}, QStringLiteral(u"がありません")},
        {{"panels", "lint", file, "--json"}, QStringLiteral(u"はフォルダーではありません")},
        {{"panels", "map", dir.path() + "/none", "--dot"}, QStringLiteral(u"がありません")},
        {{"panels", "lint", dir.path(), "--publish"}, QStringLiteral("Usage")},
        {{"panels", "lint", dir.path(), "--no-publish", "--publish", dir.path()},
         QStringLiteral("Usage")},
        {{"panels", "lint", dir.path(), dir.path()}, QStringLiteral("Usage")},
        {{"panels", "frobnicate"}, QStringLiteral("unknown panels command")},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        // Status 2 keeps these apart from the 1 of a site with problems, so a script can tell
        // "could not check" from "checked and found something".
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        // The reason goes to standard error alone, also with --json or --dot, so a reader of
        // standard output gets no half document.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST(CliPanels, MapDrawsEverySwitchAndTheMissingTargetsApart) {
    const CliRun r = cli({"panels", "map", Site + "/work", "--dot"});
    // Missing targets do not make map fail: it draws them and exits 0, whereas lint reports the
    // same site with 1.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, fileText(Site + "/expected.dot"));
}

namespace {

// A sound panel of two cells (40 x 30) naming a.bmp of the site, with these cell codes.
QByteArray twoCellTable(const std::string& bitmap, const std::string& codes) {
    // The second line is cell width, cell height, columns and rows. codes must therefore be 8
    // characters, four for each cell: "GA  Q   " switches to A in cell 0 and closes in cell 1.
    return QByteArray::fromStdString(kiki::test::crlf(
        {bitmap, "40,30,2,1", codes, "", kiki::test::sj("<バッファローリモコンデータ>"), "<END>"}));
}

// Binary mode keeps the CRLF line ends as given on Windows too. The length is passed along, so a
// NUL among the bytes does not end the text.
void writeBytes(const std::filesystem::path& path, const QByteArray& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.constData(), bytes.size());
}

// The picture is 80 x 30 pixels, just what the 2 x 1 grid of 40 x 30 cells in twoCellTable needs,
// so panels built from both have no size problem of their own.
QByteArray siteBitmap() {
    QFile f(Site + "/work/a.bmp");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A file of the folder, its name in UTF-8 as the program's own are.
std::filesystem::path in(const QTemporaryDir& dir, const QString& name) {
    return kiki::folders::toPath(dir.path() + '/' + name);
}

// Output that is no JSON gives an empty array and no failure here. A test must therefore check the
// count or the texts it expects, and not merely loop over the result.
QJsonArray problemsOf(const CliRun& r) {
    return QJsonDocument::fromJson(r.out.toUtf8()).object().value("problems").toArray();
}

} // namespace

#ifndef _WIN32
// A Windows zip unpacked here gives Shift-JIS names, which are no UTF-8: a panel or a bitmap
// under such a name is reported, named as Shift-JIS reads it; other files are not ours.
TEST(CliPanels, NamesThatAreNoUtf8AreReported) {
    QTemporaryDir dir;
    // Joined as std::filesystem paths, the Shift-JIS bytes reach the file system unchanged. A name
    // passed through QString would be encoded again and come out as UTF-8.
    const std::filesystem::path work(QFile::encodeName(dir.path()).toStdString());
    writeBytes(work / kiki::test::sj("機器操作A.tbl"), twoCellTable("a.bmp", "Q       "));
    writeBytes(work / "a.bmp", siteBitmap());
    writeBytes(work / kiki::test::sj("部屋.BMP"), siteBitmap());
    writeBytes(work / kiki::test::sj("説明.txt"), "text");
    const CliRun r = cli({"panels", "lint", dir.path(), "--no-publish", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    const QJsonArray problems = problemsOf(r);
    // Four files but two problems: a.bmp has an ordinary name, and the .txt is neither table nor
    // bitmap. 部屋.BMP counts although its ending is in capitals.
    ASSERT_EQ(problems.size(), 2) << r.out.toStdString();
    QStringList panels;
    for (const auto& p : problems) {
        EXPECT_EQ(p.toObject().value("code").toString(), QStringLiteral("name-not-utf8"));
        EXPECT_TRUE(p.toObject().value("text").toString().contains(QStringLiteral("UTF-8")));
        // For a bitmap the "panel" field carries the bitmap's own name.
        panels << p.toObject().value("panel").toString();
    }
    EXPECT_EQ(panels, (QStringList{QStringLiteral(u"機器操作A.tbl"), QStringLiteral(u"部屋.BMP")}));

    const CliRun text = cli({"panels", "lint", dir.path(), "--no-publish"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.out.startsWith(QStringLiteral(u"機器操作A.tbl: "))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("[name-not-utf8]")));
    // QTemporaryDir cannot see these names either.
    for (const auto& entry : std::filesystem::directory_iterator(work)) {
        std::filesystem::remove(entry.path());
    }
}
#endif

// A control byte in a switch cell or in a panel's name reaches neither output raw: dot
// refuses a NUL, and a terminal acts on the others.
TEST(CliPanels, ControlBytesAreEscapedInTextAndDot) {
    QTemporaryDir dir;
    // The explicit length 8 is needed: without it the string would end at the NUL after the first
    // G. Cell 0 then switches to a panel named by byte 0x00, cell 1 to one named by 0x01, and
    // neither exists.
    writeBytes(in(dir, QStringLiteral(u"機器操作A.tbl")),
               twoCellTable("a.bmp", std::string("G\0  G\x01  ", 8)));
#ifndef Q_OS_WIN
    // Windows allows no control character in a file name.
    writeBytes(in(dir, QStringLiteral(u"機器操作\x1b.tbl")), twoCellTable("a.bmp", "GA  Q   "));
#endif
    writeBytes(in(dir, "a.bmp"), siteBitmap());
    // Lists the control characters below 0x20 other than newline by their decimal codes, so a
    // failure shows what slipped through: a raw escape byte gives "27 ". An empty result means
    // none.
    const auto controls = [](const QString& s) {
        QString found;
        for (const QChar c : s) {
            if (c.unicode() < 0x20 && c != u'\n') {
                found += QString::number(c.unicode()) + ' ';
            }
        }
        return found;
    };
    const CliRun lint = cli({"panels", "lint", dir.path(), "--no-publish"});
    EXPECT_EQ(lint.exitCode, 1);
    EXPECT_EQ(controls(lint.out), QString()) << lint.out.toStdString();
    // In the output this is a backslash, an x and two digits, four plain characters in place of
    // the NUL.
    EXPECT_TRUE(
        lint.out.contains(QStringLiteral(u"切替先のパネル「機器操作\\x00.tbl」がありません")))
        << lint.out.toStdString();
    const CliRun map = cli({"panels", "map", dir.path()});
    EXPECT_EQ(map.exitCode, 0);
    EXPECT_EQ(controls(map.out), QString()) << map.out.toStdString();
    // Two targets stay two nodes.
    EXPECT_TRUE(map.out.contains(QStringLiteral("\"missing:\\\\x00\" [label=\"\\\\x00\"")))
        << map.out.toStdString();
    EXPECT_TRUE(map.out.contains(QStringLiteral("\"missing:\\\\x01\"")));
#ifndef Q_OS_WIN
    // The escape byte is in this panel's own name, so it has to be escaped at the start of an edge
    // as well as at the end.
    EXPECT_TRUE(map.out.contains(QStringLiteral("\"\\\\x1b\" -> \"A\"")));
#endif
    // JSON keeps the text itself, escaped as JSON escapes it.
    const CliRun json = cli({"panels", "lint", dir.path(), "--no-publish", "--json"});
    EXPECT_TRUE(json.out.contains(QStringLiteral(u"機器操作\\u0000.tbl")))
        << json.out.toStdString();
    // Where dot is installed, the real program has the last word on whether the text is valid.
    // Elsewhere the checks above have to do.
    if (!QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty()) {
        QProcess dot;
        dot.start(QStringLiteral("dot"), {QStringLiteral("-Tsvg")});
        ASSERT_TRUE(dot.waitForStarted());
        dot.write(map.out.toUtf8());
        // Dot reads its input to the end; with the channel left open it would go on waiting and
        // the test would run into the 30 second limit.
        dot.closeWriteChannel();
        ASSERT_TRUE(dot.waitForFinished(30000));
        EXPECT_EQ(dot.exitCode(), 0) << dot.readAllStandardError().toStdString();
    }
}

// Many panels sharing one bitmap: each names a few of the others and counts the rest, so
// the output grows with the panels, not with their square.
TEST(CliPanels, ASharedBitmapNamesAFewOthers) {
    QTemporaryDir dir;
    // Distinct also where letter case is not (Windows).
    const QString ids = QStringLiteral(u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZあいうえおかきくけこ");
    for (const QChar id : ids) {
        writeBytes(in(dir, QStringLiteral(u"機器操作") + id + ".tbl"),
                   twoCellTable("a.bmp", "Q       "));
    }
    writeBytes(in(dir, "a.bmp"), siteBitmap());
    const CliRun r = cli({"panels", "lint", dir.path(), "--no-publish", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    const QJsonArray problems = problemsOf(r);
    // One problem for each panel, not one for each pair: 46 here, where pairs would give over a
    // thousand.
    ASSERT_EQ(problems.size(), ids.size());
    const QString first = problems.first().toObject().value("text").toString();
    // The first panel, 0, names the next three and counts the rest. Of 46 panels, one is itself
    // and three are named, which leaves 42.
    EXPECT_EQ(first, QStringLiteral(u"ビットマップ「a.bmp」を「機器操作1.tbl」「機器操作2.tbl」"
                                    u"「機器操作3.tbl」…ほか %1 件も使っています"
                                    u"（ラベルを描くと両方が変わります）")
                         .arg(ids.size() - 4));
    const QString last = problems.last().toObject().value("text").toString();
    // The last panel names the first three of the folder, so the named ones are taken from the
    // start of the list, leaving out the panel itself.
    EXPECT_TRUE(
        last.contains(QStringLiteral(u"を「機器操作0.tbl」「機器操作1.tbl」「機器操作2.tbl」…")))
        << last.toStdString();
}

// The folder compared with is checked as FOLDER is: a missing one is a usage error, not a
// missing copy of every panel. An option is no folder.
TEST(CliPanels, APublishFolderThatCannotBeReadIsAUsageError) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/plain.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        QStringList args;
        QString reason;
    };
    // In the last two cases an option stands where the folder of --publish should be. It must not
    // be taken as a folder's name, even where a real folder follows it.
    const Case cases[] = {
        {{"panels", "lint", Site + "/work", "--publish", dir.path() + "/none"},
         QStringLiteral(u"がありません")},
        {{"panels", "lint", Site + "/work", "--json", "--publish", file},
         QStringLiteral(u"はフォルダーではありません")},
        {{"panels", "lint", "--publish", "--json", Site + "/work"}, QStringLiteral("Usage")},
        {{"panels", "lint", Site + "/work", "--publish", "--no-publish"}, QStringLiteral("Usage")},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        // No list of problems may come out, although the folder to check is itself readable and
        // has many.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

#ifndef _WIN32
// Output that cannot be written fails the run.
TEST(CliPanels, AnOutputThatCannotBeWrittenFails) {
    for (const QStringList& args :
         {QStringList{"panels", "map", Site + "/work"},
          QStringList{"panels", "lint", Site + "/work", "--json", "--no-publish"},
          QStringList{"table", "dump", Site + QStringLiteral(u"/work/機器操作A.tbl")}}) {
        QProcess p;
        // /dev/full opens normally, but writes to it fail for lack of space. The program has to
        // notice the failed write itself and say so on standard error, which is still captured.
        // cli() is no use here since it collects standard output.
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(KIKI_CLI), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        // Status 2 also for lint, whose 1 would claim that the report had been delivered.
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(
            QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral(u"書き込めません")))
            << args.join(' ').toStdString();
    }
}
#endif

// A table that cannot be read says why; a folder named like the bitmap is no bitmap.
TEST(CliPanels, UnreadableFilesSayWhy) {
    QTemporaryDir dir;
    writeBytes(in(dir, QStringLiteral(u"機器操作D.tbl")), twoCellTable("dir.bmp", "Q       "));
    std::filesystem::create_directory(in(dir, "dir.bmp"));
    QByteArray huge = twoCellTable("a.bmp", "Q       ");
    // The table in front is sound and the added 8 MiB are line ends, so the file exceeds the limit
    // by just the length of the table, and its size is the reason given.
    huge += QByteArray(8 * 1024 * 1024, '\n');
    writeBytes(in(dir, QStringLiteral(u"機器操作H.tbl")), huge);
    std::filesystem::create_directory(in(dir, QStringLiteral(u"機器操作F.tbl")));
    // Readable in the first two runs; its permissions are taken away near the end of the test.
    writeBytes(in(dir, QStringLiteral(u"機器操作L.tbl")), twoCellTable("a.bmp", "Q       "));
#ifndef _WIN32
    // A link to nothing is listed under its name but cannot be opened. It must be reported as a
    // table without a file, not passed over.
    std::filesystem::create_symlink(in(dir, "nowhere"), in(dir, QStringLiteral(u"機器操作M.tbl")));
#endif
    writeBytes(in(dir, "a.bmp"), siteBitmap());
    const CliRun r = cli({"panels", "lint", dir.path(), "--no-publish", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    std::map<QString, QString> texts;
    for (const auto& v : problemsOf(r)) {
        const QJsonObject p = v.toObject();
        // Keyed by panel and code with a space between, such as "機器操作D.tbl bitmap-unreadable".
        // Looking up a key that is not there gives an empty text, which then fails the comparison.
        texts[p.value("panel").toString() + ' ' + p.value("code").toString()] =
            p.value("text").toString();
    }
    EXPECT_EQ(texts[QStringLiteral(u"機器操作D.tbl bitmap-unreadable")],
              QStringLiteral(u"ビットマップ「dir.bmp」が読めません"))
        << r.out.toStdString();
    EXPECT_EQ(texts[QStringLiteral(u"機器操作H.tbl table-unreadable")],
              QStringLiteral(u"テーブルファイルが異常です（8 MiB を超えています）"));
#ifndef _WIN32
    EXPECT_EQ(texts[QStringLiteral(u"機器操作M.tbl table-unreadable")],
              QStringLiteral(u"テーブルファイルが異常です（ファイルがありません）"));
#endif
    // A folder is no table, whatever its name ends with, so it is left out instead of being called
    // unreadable.
    EXPECT_EQ(texts.count(QStringLiteral(u"機器操作F.tbl table-unreadable")), 0u);
#ifndef _WIN32
    // Opening a pipe for reading waits until someone writes to it, and here nobody does. The
    // program has to look at the kind of file first, or cli() would run out of time.
    ASSERT_EQ(::mkfifo((in(dir, QStringLiteral(u"機器操作P.tbl"))).c_str(), 0600), 0);
    const CliRun fifo = cli({"panels", "lint", dir.path(), "--no-publish"});
    EXPECT_TRUE(fifo.out.contains(QStringLiteral(
        u"機器操作P.tbl: テーブルファイルが異常です（ファイルではありません） [table-unreadable]")))
        << fifo.out.toStdString();
    // Root can read a file whatever its permission bits say, so this part would fail when the
    // tests run as root.
    if (::geteuid() != 0) {
        std::filesystem::permissions(in(dir, QStringLiteral(u"機器操作L.tbl")),
                                     std::filesystem::perms::none);
        const CliRun u = cli({"panels", "lint", dir.path(), "--no-publish"});
        EXPECT_TRUE(u.out.contains(QStringLiteral(
            u"機器操作L.tbl: テーブルファイルが異常です（読めません） [table-unreadable]")))
            << u.out.toStdString();
    }
#endif
}

// A labels file beside a panel: one whose cells' pixels another program has changed since they
// were saved (or one for another grid) is a note, not a problem: the exit status stays 0. A
// damaged file, or one that is not ours, is no labels file at all.
TEST(CliPanels, LabelsFileOfAnotherBitmapIsANote) {
    const QByteArray bitmap = siteBitmap();
    // Cell 0's inside (within its frame) as red, green and blue bytes, row by row.
    const QImage picture = QImage::fromData(bitmap, "bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(80, 30));
    QCryptographicHash rows(QCryptographicHash::Blake2b_256);
    // The outermost pixels of the 40 x 30 cell are left out: x runs from 1 to 38 and y from 1 to
    // 28, which makes 1064 pixels or 3192 bytes. These bounds and the red, green, blue order must
    // match what the program hashes, or the first case below would give a note.
    for (int y = 1; y < 29; ++y) {
        for (int x = 1; x < 39; ++x) {
            const QRgb p = picture.pixel(x, y);
            const char rgb[] = {char(qRed(p)), char(qGreen(p)), char(qBlue(p))};
            rows.addData(QByteArrayView(rgb, 3));
        }
    }
    const QString asSaved = QString::fromLatin1(rows.result().toHex());
    // A digest of the right kind and length but of other content, so the case tests a mismatch and
    // not a malformed value.
    const QString other = QString::fromLatin1(
        QCryptographicHash::hash("other", QCryptographicHash::Blake2b_256).toHex());
    // Both values go to one arg call, which fills the places by number: %1 is the digest although
    // %2 comes first in the text.
    const auto sidecar = [](const QString& digest, const char* grid) {
        return QStringLiteral(R"({"format": "kikipanel-labels", "version": 1, "grid": [%2],
                                 "cells": [{"cell": 0, "text": "閉じる", "size": "standard",
                                            "centred": false, "unlabelled": "cG5n",
                                            "digest": "%1"}]})")
            .arg(digest, QLatin1String(grid))
            .toUtf8();
    };
    const struct {
        const char* name;
        QByteArray labels;
        bool note;
    } cases[] = {
        {"the cell as saved", sidecar(asSaved, "40, 30, 2, 1"), false},
        {"the cell changed since", sidecar(other, "40, 30, 2, 1"), true},
        {"written for another grid", sidecar(asSaved, "20, 30, 4, 1"), true},
        {"damaged", sidecar(other, "40, 30, 2, 1").left(60), false},
        {"not ours", R"({"format": "something else", "grid": [40, 30, 2, 1]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::filesystem::path work(QFile::encodeName(dir.path()).toStdString());
        const auto named = [&](const QString& name) {
            return work / QFile::encodeName(name).toStdString();
        };
        writeBytes(named(QStringLiteral(u"機器操作A.tbl")), twoCellTable("a.bmp", "Q       "));
        writeBytes(work / "a.bmp", bitmap);
        writeBytes(named(QStringLiteral(u"機器操作A.labels")), c.labels);

        const CliRun json = cli({"panels", "lint", dir.path(), "--no-publish", "--json"});
        EXPECT_EQ(json.exitCode, 0) << json.out.toStdString();
        const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
        EXPECT_TRUE(root.value("problems").toArray().isEmpty()) << json.out.toStdString();
        const QJsonArray notes = root.value("notes").toArray();
        // ASSERT, because the first note is read below and an empty array has none.
        ASSERT_EQ(notes.size(), c.note ? 1 : 0) << json.out.toStdString();
        if (c.note) {
            const QJsonObject note = notes.first().toObject();
            EXPECT_EQ(note.value("code").toString(), QStringLiteral("labels-stale"));
            EXPECT_EQ(note.value("panel").toString(), QStringLiteral(u"機器操作A.tbl"));
            // The key must be there with the value null: a key left out would be undefined, which
            // isNull does not accept. The note is about the panel as a whole.
            EXPECT_TRUE(note.value("cell").isNull());
        }

        const CliRun text = cli({"panels", "lint", dir.path(), "--no-publish"});
        EXPECT_EQ(text.exitCode, 0);
        // Standard output can hold text although the status is 0, so a script should go by the
        // status and not by whether anything was printed.
        EXPECT_EQ(
            text.out.contains(QStringLiteral(u"機器操作A.tbl: ラベルの記録「機器操作A.labels」")),
            c.note)
            << text.out.toStdString();
    }
}
