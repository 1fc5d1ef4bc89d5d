// kikipanel-cli table text and table diff: a table as lines for people and for git, and what
// changed between two tables.
#include "CliRunner.h"
#include "TableFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kiki::test::cli;
using kiki::test::CliRun;
using kiki::test::codeText;
using kiki::test::crlf;
using kiki::test::sj;

namespace {

// The file is closed when the function returns, so its bytes are on disk before a program is
// started on the path. An existing file is replaced, which the git test relies on for its second
// commit.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// kindsTable with changes: cell 0 relay 6, cell 1's second code changed and a third
// added, the external program's command line changed.
QByteArray changedKindsTable() {
    // Three columns, so each code line has 12 characters: "X6 &", "01 +" and "GB  " are cells 0 to
    // 2. The lines starting with 01= belong to the cell with that number, here cell 1, and come in
    // the order of its codes.
    return QByteArray::fromStdString(crlf({
        sj("機器操作A.bmp"),
        "40,30,3,2",
        "X6 &01 +GB  ",
        "R0  Q       ",
        "",
        sj("<バッファローリモコンデータ>"),
        sj("    01='テレビ電源"),
        sj("    01=SendPortＢ黄"),
        "    01=" + codeText("on", 0x11),
        "    01=" + codeText("off", 0x33),
        "    01=" + codeText("", 0x44),
        "",
        "<END>",
        "",
        sj("<外部コマンド>"),
        "0=calc.exe",
        "<END>",
    }));
}

QString hex(unsigned char fill) {
    // codeText puts the memo and a tab before the digits. With an empty memo the tab is the first
    // character, and mid(1) drops it to leave the digits alone.
    return QString::fromStdString(codeText("", fill)).mid(1);
}

} // namespace

TEST(CliTableText, OneLinePerCellAndLearnedCode) {
    QTemporaryDir dir;
    const QString file = write(dir, QStringLiteral(u"機器操作A.tbl"), kiki::test::kindsTable());
    const CliRun r = cli({"table", "text", file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Cells are numbered row by row from 0: with 3 columns, cell 4 is in row 4 / 3 = 1 and column
    // 4 % 3 = 1. Learned codes count from 1 and have a line each after their cell, so a change to
    // one code touches few lines in a diff.
    const QStringList expected = {
        QStringLiteral(u"ビットマップ: 機器操作A.bmp"),
        QStringLiteral(u"グリッド: 40,30,3,2 (セル 40×30 ピクセル、横 3 × 縦 2)"),
        QStringLiteral(u"セル0 (行0 列0): リレー / リレー番号 5: １秒間ＯＮにする"),
        QStringLiteral(u"セル1 (行0 列1): 学習リモコン送信 / 学習コード 2 個、出力 Ｂ黄 / "
                       u"繰り返せるように / メモ: テレビ電源"),
        QStringLiteral(u"セル1 学習コード1: メモ「on」 ") + hex(0x11),
        QStringLiteral(u"セル1 学習コード2: メモ「」 ") + hex(0x22),
        QStringLiteral(u"セル2 (行0 列2): パネル切替 / 切替先: 機器操作B.tbl"),
        QStringLiteral(
            u"セル3 (行1 列0): 外部プログラムの実行 / コマンドライン: notepad.exe <a>&b"),
        QStringLiteral(u"セル4 (行1 列1): 閉じる"),
        QStringLiteral(u"セル5 (行1 列2): なし"),
    };
    EXPECT_EQ(r.out, expected.join(u'\n') + u'\n');
    // Two runs must give the same text, because git compares the output of separate runs and would
    // show any difference as a change.
    EXPECT_EQ(cli({"table", "text", file}).out, r.out);

    // A table that cannot be read says so and still exits 0: git goes on with the rest.
    const QString broken = write(dir, QStringLiteral(u"機器操作B.tbl"), QByteArray("\r\n"));
    const CliRun b = cli({"table", "text", broken});
    EXPECT_EQ(b.exitCode, 0);
    EXPECT_EQ(b.out, QStringLiteral(u"読めません: テーブルファイルが異常です\n"));
    // A command line without a file is still an error; only a table that cannot be read is
    // forgiven.
    EXPECT_EQ(cli({"table", "text"}).exitCode, 2);
}

// The README's two lines, in a real repository of two commits.
TEST(CliTableText, GitDiffShowsTheChangedCells) {
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty()) {
        GTEST_SKIP() << "git is not installed (scripts/install-deps installs it)";
    }
    QTemporaryDir dir;
    // Runs git in the temporary folder, cut off from the settings of the machine: no system
    // configuration, and HOME pointing to a folder without one. The names and addresses have to
    // come from the environment then, since git refuses to commit without them.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("t"));
        env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("t@example.invalid"));
        env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("t"));
        env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("t@example.invalid"));
        p.setProcessEnvironment(env);
        p.start(git, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0)
            << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    run({"init", "-q"});
    // Ties tables to a diff driver by name. The attribute does nothing until the driver has a
    // command, which the next step sets in the repository's own configuration.
    write(dir, QStringLiteral(".gitattributes"), "*.tbl diff=kikipanel\n");
    // Git adds the name of a file holding one version of the table to this command and compares
    // what it prints. It runs once for each side, so both have to succeed.
    run({"config", "diff.kikipanel.textconv", QStringLiteral(KIKI_CLI) + " table text"});
    const QString table = QStringLiteral(u"機器操作A.tbl");
    write(dir, table, kiki::test::kindsTable());
    run({"add", "."});
    run({"commit", "-qm", "first"});
    write(dir, table, changedKindsTable());
    run({"commit", "-qam", "second"});
    const QString diff = run({"diff", "HEAD~1", "HEAD"});
    // Each line is looked for whole, with its sign. Relay 5 becoming 6 shows as a removed and an
    // added line, while the third code of cell 1 has an added line only.
    for (const QString& line : {
             QStringLiteral(u"-セル0 (行0 列0): リレー / リレー番号 5: １秒間ＯＮにする"),
             QStringLiteral(u"+セル0 (行0 列0): リレー / リレー番号 6: １秒間ＯＮにする"),
             QStringLiteral(u"-セル1 学習コード2: メモ「」 ") + hex(0x22),
             QStringLiteral(u"+セル1 学習コード2: メモ「off」 ") + hex(0x33),
             QStringLiteral(u"+セル1 学習コード3: メモ「」 ") + hex(0x44),
             QStringLiteral(u"+セル3 (行1 列0): 外部プログラムの実行 / コマンドライン: calc.exe"),
         }) {
        EXPECT_TRUE(diff.split(u'\n').contains(line)) << line.toStdString() << "\n"
                                                      << diff.toStdString();
    }
    // Lines that did not change are no part of the diff's changes.
    EXPECT_FALSE(diff.contains(QStringLiteral(u"-セル4"))) << diff.toStdString();
    // Git prints this in place of lines when it takes a file for binary, so it must not appear
    // once the text form is used.
    EXPECT_FALSE(diff.contains(QStringLiteral("Binary files")));
}

TEST(CliTableDiff, CellByCellWithExitStatusAsDiff) {
    // Two folders, so both tables can have the same name and each finds its own 機器操作A.bmp beside
    // it.
    QTemporaryDir before;
    QTemporaryDir after;
    const QString oldTable =
        write(before, QStringLiteral(u"機器操作A.tbl"), kiki::test::kindsTable());
    const QString newTable = write(after, QStringLiteral(u"機器操作A.tbl"), changedKindsTable());
    // The bitmaps differ in cell 4 (column 1, row 1) only.
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.save(before.filePath(QStringLiteral(u"機器操作A.bmp")), "BMP");
    // One pixel is enough. 45 / 40 gives column 1 and 35 / 30 gives row 1, so the cell is 1 * 3 +
    // 1 = 4.
    picture.setPixel(45, 35, qRgb(0, 0, 0));
    picture.save(after.filePath(QStringLiteral(u"機器操作A.bmp")), "BMP");

    // As with diff, equal inputs give status 0 and no output.
    const CliRun same = cli({"table", "diff", oldTable, oldTable});
    EXPECT_EQ(same.exitCode, 0) << same.out.toStdString();
    EXPECT_TRUE(same.out.isEmpty()) << same.out.toStdString();

    const CliRun r = cli({"table", "diff", oldTable, newTable, "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QJsonObject d = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // Null marks what is the same on both sides; the key itself must be present, since isNull is
    // false for a missing one. The bitmap value compares the name in the table, not the pixels.
    EXPECT_TRUE(d.value("size").isNull());
    EXPECT_TRUE(d.value("bitmap").isNull());
    const QJsonArray cells = d.value("cells").toArray();
    // Cells 0, 1 and 3, so the last entry of the array is cell 3 and not cell 2. Cell 4 differs in
    // its picture alone and is listed under pixels.
    ASSERT_EQ(cells.size(), 3) << r.out.toStdString();
    EXPECT_EQ(cells[0].toObject().value("cell").toInt(), 0);
    EXPECT_EQ(cells[0].toObject().value("beforeShort").toString(), QStringLiteral(u"リレー5"));
    EXPECT_EQ(cells[0].toObject().value("afterShort").toString(), QStringLiteral(u"リレー6"));
    EXPECT_EQ(cells[1].toObject().value("after").toString(),
              QStringLiteral(u"学習リモコン送信 / 学習コード 3 個、出力 Ｂ黄 / 繰り返せるように / "
                             u"メモ: テレビ電源"));
    EXPECT_EQ(cells[2].toObject().value("after").toString(),
              QStringLiteral(u"外部プログラムの実行 / コマンドライン: calc.exe"));
    const QJsonArray codes = d.value("codes").toArray();
    ASSERT_EQ(codes.size(), 2);
    // Slots count from 1 as in the text form: slot 2 was changed and slot 3 added. A code that was
    // added has null for its earlier state.
    EXPECT_EQ(codes[0].toObject().value("slot").toInt(), 2);
    EXPECT_EQ(codes[0].toObject().value("change").toString(), QStringLiteral("changed"));
    EXPECT_EQ(codes[0].toObject().value("after").toObject().value("memo").toString(),
              QStringLiteral("off"));
    EXPECT_EQ(codes[1].toObject().value("change").toString(), QStringLiteral("added"));
    EXPECT_TRUE(codes[1].toObject().value("before").isNull());
    EXPECT_EQ(d.value("pixels").toArray(), QJsonArray{4});

    // Reversed, the added code is removed.
    const CliRun back = cli({"table", "diff", newTable, oldTable});
    EXPECT_EQ(back.exitCode, 1);
    EXPECT_TRUE(back.out.contains(QStringLiteral(u"セル1 学習コード3: 削除 メモ「」 ")))
        << back.out.toStdString();
    EXPECT_TRUE(
        back.out.contains(QStringLiteral(u"セル0: リレー / リレー番号 6: １秒間ＯＮにする → "
                                         u"リレー / リレー番号 5: １秒間ＯＮにする")));
    EXPECT_TRUE(back.out.contains(QStringLiteral(u"絵が違うセル: 4")));

    // Another grid, and a bitmap that is not there.
    const QString wider = write(
        after, QStringLiteral(u"機器操作W.tbl"),
        QByteArray::fromStdString(crlf({"w.bmp", "40,30,4,2", "X5 &            ", "R0  Q       ",
                                        "", sj("<バッファローリモコンデータ>"), "<END>"})));
    const CliRun w = cli({"table", "diff", oldTable, wider});
    EXPECT_EQ(w.exitCode, 1);
    EXPECT_TRUE(w.out.contains(QStringLiteral(u"グリッド: 40,30,3,2 → 40,30,4,2")));
    EXPECT_TRUE(w.out.contains(QStringLiteral(u"ビットマップ: 機器操作A.bmp → w.bmp")));
    // The program says that it left out the pictures; silence could be taken to mean that they are
    // equal. The status stays 1 because the tables themselves differ.
    EXPECT_TRUE(
        w.out.contains(QStringLiteral(u"絵: ビットマップが読めないので絵は比べていません")));

    // Errors exit 2, as diff does.
    const QString broken = write(after, QStringLiteral(u"機器操作B.tbl"), QByteArray("\r\n"));
    // An unreadable table, a single file and a path that does not exist. A status of 1 would
    // wrongly claim that the tables had been compared and found different.
    for (const QStringList& args :
         {QStringList{"table", "diff", oldTable, broken}, QStringList{"table", "diff", oldTable},
          QStringList{"table", "diff", oldTable, after.filePath("none")}}) {
        const CliRun e = cli(args);
        EXPECT_EQ(e.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(e.out.isEmpty());
        EXPECT_FALSE(e.err.isEmpty());
    }
}

// site export writes one self-contained page; its behaviour in a browser is
// tests/browser/site_export_browser.py.
TEST(CliSiteExport, OnePageOfEveryPanelAndNothingElse) {
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("site.html"));
    const QString example = QStringLiteral(KIKI_TEST_DATA "/panelset/example");
    const CliRun r = cli({"site", "export", example, "-o", page});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    for (const char* id : {"panel-0", "panel-1", "panel-2", "panel-3"}) {
        // The text ends right after the id, so attributes that follow it may change without
        // breaking this test.
        EXPECT_TRUE(html.contains(QStringLiteral("<section class=\"panel\" id=\"%1\"").arg(id)));
    }
    EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"ja\">")));
    // Searched without regard to letter case, as HTML tags may be written either way.
    EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(QStringLiteral("http:"))) << "nothing loaded from anywhere";
    EXPECT_FALSE(html.contains(QStringLiteral("https:")));
    // Panel 2's switch to panel 9, which is not there, is marked and no link.
    EXPECT_TRUE(
        html.contains(QStringLiteral(u"<span class=\"cell missing\" tabindex=\"0\" role=\"note\" "
                                     u"title=\"パネル切替&#10;切替先: 機器操作9.tbl&#10;"
                                     u"切替先のパネルがありません\"")))
        << html.toStdString().substr(0, 4000);

    // No output path, two folders, a folder that does not exist and an unknown subcommand.
    for (const QStringList& args : {QStringList{"site", "export", example},
                                    QStringList{"site", "export", "-o", page, "x", "y"},
                                    QStringList{"site", "export", dir.filePath("none"), "-o", page},
                                    QStringList{"site", "frobnicate"}}) {
        const CliRun e = cli(args);
        EXPECT_EQ(e.exitCode, 2) << args.join(' ').toStdString();
    }
    // The folder none does not exist and is not created for the page. This gives 1 and not 2: the
    // command line was right, but the page could not be written.
    const CliRun unwritable =
        cli({"site", "export", example, "-o", dir.filePath(QStringLiteral("none/site.html"))});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.err.contains(QStringLiteral(u"書き込めませんでした")));
}
