// kikipanel-cli panels lint|map on a small site that has each problem once
// (tests/data/panelset, written by make_panelset.py; its expected files by hand).
#include "CliRunner.h"
#include "TableFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

using kiki::test::cli;
using kiki::test::CliRun;

namespace {

const QString Site = QStringLiteral(KIKI_TEST_DATA "/panelset");

QString fileText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Every file under a folder with its size, time and digest.
std::map<QString, QString> snapshot(const QString& folder) {
    std::map<QString, QString> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out[path] = QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()) +
                    QString::fromLatin1(
                        QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

// A copy of the site in a temporary folder.
void copySite(const QString& to) {
    for (const char* sub : {"work", "publish"}) {
        QDir().mkpath(to + "/" + sub);
        const QDir from(Site + "/" + sub);
        for (const QString& name : from.entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(from.filePath(name), to + "/" + sub + "/" + name));
        }
    }
}

} // namespace

TEST(CliPanels, LintJsonListsEveryProblemOfTheSite) {
    const CliRun r =
        cli({"panels", "lint", Site + "/work", "--publish", Site + "/publish", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, fileText(Site + "/expected.json"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(CliPanels, LintTextGivesOneLinePerProblem) {
    const CliRun r = cli({"panels", "lint", Site + "/work", "--publish", Site + "/publish"});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 21);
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
    const auto before = snapshot(dir.path());
    const CliRun r = cli(
        {"panels", "lint", dir.path() + "/work", "--publish", dir.path() + "/publish", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, fileText(Site + "/expected.json"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(CliPanels, WithoutPublishComparisonNoPublishedProblems) {
    const CliRun r = cli({"panels", "lint", Site + "/work", "--no-publish"});
    EXPECT_EQ(r.exitCode, 1);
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
            if (!name.contains(QStringLiteral("A")) && name != QStringLiteral("a.bmp") &&
                name != QStringLiteral("b.bmp") && !name.endsWith(QStringLiteral("B.tbl")) &&
                name != QStringLiteral("c.bmp") && !name.endsWith(QStringLiteral("C.tbl"))) {
                ASSERT_TRUE(QFile::remove(d + "/" + name));
            }
        }
    }
    // C gets a bitmap; B switches to a in lower case, which names 機器操作A.tbl.
    for (const QString& d : {work, publish}) {
        ASSERT_TRUE(QFile::copy(d + "/a.bmp", d + "/C.BMP"));
        QFile b(d + QStringLiteral(u"/機器操作B.tbl"));
        ASSERT_TRUE(b.open(QIODevice::ReadWrite));
        QByteArray bytes = b.readAll();
        bytes.replace("GA  GZ  ", "Ga  Q   ");
        b.resize(0);
        b.write(bytes);
    }
    const CliRun r = cli({"panels", "lint", work, "--publish", publish});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();

    const CliRun m = cli({"panels", "map", work, "--dot"});
    EXPECT_EQ(m.exitCode, 0);
    EXPECT_TRUE(m.out.contains(QStringLiteral("\"B\" -> \"A\" [label=\"0\"];")))
        << m.out.toStdString();
    EXPECT_FALSE(m.out.contains(QStringLiteral("missing")));
}

TEST(CliPanels, AFolderThatCannotBeReadStopsWithItsReason) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/plain.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        QStringList args;
        QString reason;
    };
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
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST(CliPanels, MapDrawsEverySwitchAndTheMissingTargetsApart) {
    const CliRun r = cli({"panels", "map", Site + "/work", "--dot"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, fileText(Site + "/expected.dot"));
}
