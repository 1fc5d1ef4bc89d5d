// Opening a panel by the path of its table file: inside the work folder directly, from
// elsewhere after copying it in (asked, and asked again before replacing), failures as 開く
// reports them, and a path handed over while the editor is open.
#include "GuiTestSupport.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "PanelEditForm.h"
#include "PanelTestSupport.h"
#include "TableFixture.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QtTest>
#include <memory>

using kiki::MessageBox;
using kiki::test::ModalAction;
using kiki::test::sj;
using kiki::test::tableNaming;
using kiki::test::workFile;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every file under a folder with its bytes, by relative path.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), kiki::test::readFileBytes(path));
    }
    return files;
}

using Answers = QList<MessageBox::Answer>;

} // namespace

class OpenByPathTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    // A folder outside the work folder, with files of its own.
    QString outside(const QString& name = QString()) const {
        const QString folder = QDir(home.documents()).filePath(QStringLiteral(u"受け取ったパネル"));
        return name.isEmpty() ? folder : QDir(folder).filePath(name);
    }
    QByteArray outsideTable() const { return tableNaming("Pic.bmp"); }
    QByteArray outsideBitmap() const { return kiki::test::gridBmp(3, 2, 40, 30); }
    void writeOutsidePanel() {
        writeFile(outside(QStringLiteral(u"機器操作C.tbl")), outsideTable());
        writeFile(outside(QStringLiteral("Pic.bmp")), outsideBitmap());
    }
    void writeWorkPanels() {
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作G.tbl"), tableNaming("grid.bmp"));
        kiki::test::writeWorkFile(QStringLiteral("grid.bmp"), kiki::test::gridBmp(3, 2, 40, 30));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作h.TBL"), tableNaming("grid.bmp"));
    }

    // Opens the path the way the program does for its command line; the editor, if it opens,
    // is left with キャンセル after editorAction. Whether it opened, and the lock files of the
    // work folder while it was open.
    struct Opened {
        bool editor = false;
        QStringList locks;
    };
    Opened openFile(const QString& path, std::function<void(TPanelEditFm*)> editorAction = {}) {
        Opened opened;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            opened.locks = QDir(kiki::test::workFolder()).entryList({QStringLiteral("*.tbl.lock")});
            if (editorAction) {
                editorAction(e);
            }
            if (e->isVisible()) {
                kiki::test::clickButton(e, "TyuusiButton");
            }
        });
        form->OpenFile(path);
        opened.editor = editor->ran();
        return opened;
    }

private slots:
    void init() { setUpTest(); }
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        tearDownTest();
    }

    void insideTheWorkFolder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("currentFolder");
        QTest::addColumn<QString>("lock");
        const QString g = QStringLiteral(u"機器操作G.tbl");
        // "work:" is replaced by the work folder in the test (the test home is made per test).
        QTest::newRow("absolute path")
            << QStringLiteral("work:") + g << QString() << g + QStringLiteral(".lock");
        QTest::newRow("relative path")
            << g << QStringLiteral("work") << g + QStringLiteral(".lock");
        QTest::newRow("relative path through ..")
            << QStringLiteral(u"../ヴァントレルパネル作業/機器操作G.tbl") << QStringLiteral("work")
            << g + QStringLiteral(".lock");
        QTest::newRow("upper-case suffix") << QStringLiteral(u"work:機器操作h.TBL") << QString()
                                           << QStringLiteral(u"機器操作h.TBL.lock");
#ifdef _WIN32
        QTest::newRow("folder spelt in other letter case")
            << QStringLiteral("WORK:") + g << QString() << g + QStringLiteral(".lock");
#else
        QTest::newRow("through a link to the work folder")
            << QStringLiteral("link/") + g << QStringLiteral("documents")
            << g + QStringLiteral(".lock");
#endif
    }

    // A table file of the work folder opens at once, whatever way its path is written: no
    // question, nothing copied, the panel locked while its editor is open.
    void insideTheWorkFolder() {
        QFETCH(QString, path);
        QFETCH(QString, currentFolder);
        QFETCH(QString, lock);
        if (path.startsWith(QStringLiteral("work:"))) {
            path = workFile(path.mid(5));
        } else if (path.startsWith(QStringLiteral("WORK:"))) {
            path = QDir(kiki::test::workFolder().toUpper()).filePath(path.mid(5));
        }
        writeWorkPanels();
#ifndef _WIN32
        QVERIFY(QFile::link(kiki::test::workFolder(),
                            QDir(home.documents()).filePath(QStringLiteral("link"))));
#endif
        if (currentFolder == QStringLiteral("work")) {
            QVERIFY(QDir::setCurrent(kiki::test::workFolder()));
        } else if (currentFolder == QStringLiteral("documents")) {
            QVERIFY(QDir::setCurrent(home.documents()));
        }
        const auto before = snapshot(home.documents());
        startUp();
        const Opened opened = openFile(path);
        QCOMPARE(messages->texts(), std::vector<QString>{});
        QVERIFY(opened.editor);
        QCOMPARE(opened.locks, QStringList{lock});
        QCOMPARE(snapshot(home.documents()), before);
    }

    // From elsewhere: on Yes the table file and its bitmap are copied unchanged into the work
    // folder and the editor works on the copy; saving writes the work folder's files and
    // leaves the received ones as they were.
    void outsideCopiedOnYes() {
        writeOutsidePanel();
        startUp();
        messages->queueAnswer(MessageBox::Answer::Yes);
        QMap<QString, QByteArray> whileOpen;
        const Opened opened =
            openFile(outside(QStringLiteral(u"機器操作C.tbl")), [&](TPanelEditFm* e) {
                whileOpen = snapshot(kiki::test::workFolder());
                // The received files go away: a save that wrote there would bring them back.
                QVERIFY(QFile::remove(outside(QStringLiteral(u"機器操作C.tbl"))));
                QVERIFY(QFile::remove(outside(QStringLiteral("Pic.bmp"))));
                QVERIFY(QFile::remove(workFile(QStringLiteral("Pic.bmp"))));
                messages->queueAnswer(MessageBox::Answer::No); // do not publish
                kiki::test::clickButton(e, "SaveQuit");
            });
        QVERIFY(opened.editor);
        QCOMPARE(opened.locks, QStringList{QStringLiteral(u"機器操作C.tbl.lock")});
        QCOMPARE(messages->shown().size(), size_t(2));
        const auto& question = messages->shown()[0];
        QCOMPARE(question.kind, MessageBox::Kind::Question);
        QCOMPARE(question.caption, QStringLiteral(u"注意"));
        QVERIFY2(question.text.contains(QStringLiteral(u"作業フォルダーの外にあります")),
                 qPrintable(question.text));
        QVERIFY2(question.text.contains(QStringLiteral(u"「Pic.bmp」")), qPrintable(question.text));
        QCOMPARE(messages->shown()[1].text, QStringLiteral(u"ヴァントレルに反映させますか？"));

        // Both files of the panel are locked while it is open.
        QVERIFY(whileOpen.remove(QStringLiteral(u"機器操作C.tbl.lock")));
        QVERIFY(whileOpen.remove(QStringLiteral("Pic.bmp.lock")));
        QCOMPARE(whileOpen, (QMap<QString, QByteArray>{
                                {QStringLiteral(u"機器操作C.tbl"), outsideTable()},
                                {QStringLiteral("Pic.bmp"), outsideBitmap()},
                            }));
        QVERIFY(!QFile::exists(outside(QStringLiteral(u"機器操作C.tbl"))));
        QVERIFY(!QFile::exists(outside(QStringLiteral("Pic.bmp"))));
        QVERIFY(QFile::exists(workFile(QStringLiteral("Pic.bmp"))));
        QVERIFY(QFile::exists(workFile(QStringLiteral(u"機器操作C.tbl"))));
        QVERIFY(!QFile::exists(workFile(QStringLiteral(u"機器操作C.tbl.lock"))));
    }

    void outsideReplacing_data() {
        QTest::addColumn<QString>("existingTable");
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<bool>("copied");
        using A = MessageBox::Answer;
        const QString same = QStringLiteral(u"機器操作C.tbl");
        const QString lower = QStringLiteral(u"機器操作c.tbl");
        QTest::newRow("no copy") << QString() << Answers{A::No} << false;
        QTest::newRow("same name, replace") << same << Answers{A::Yes, A::Yes} << true;
        QTest::newRow("same name, keep") << same << Answers{A::Yes, A::No} << false;
        QTest::newRow("other letter case, replace") << lower << Answers{A::Yes, A::Yes} << true;
        QTest::newRow("other letter case, keep") << lower << Answers{A::Yes, A::No} << false;
    }

    // A panel or bitmap of the same name (letter case ignored, as the host finds it) is
    // replaced only after a second question that names what changes, other panels on the
    // same picture among them; replaced files keep the work folder's spelling. On any No
    // nothing is written and no editor opens.
    void outsideReplacing() {
        QFETCH(QString, existingTable);
        QFETCH(Answers, answers);
        QFETCH(bool, copied);
        writeOutsidePanel();
        const QByteArray oldBitmap = kiki::test::gridBmp(3, 2, 40, 30).replace('\xff', '\xfe');
        if (!existingTable.isEmpty()) {
            kiki::test::writeWorkFile(existingTable, tableNaming("pic.bmp") + "\r\n");
            kiki::test::writeWorkFile(QStringLiteral("pic.bmp"), oldBitmap);
            kiki::test::writeWorkFile(QStringLiteral(u"機器操作K.tbl"), tableNaming("PIC.bmp"));
        }
        QDir().mkpath(kiki::test::workFolder());
        const auto before = snapshot(kiki::test::workFolder());
        startUp();
        for (const MessageBox::Answer a : answers) {
            messages->queueAnswer(a);
        }
        const Opened opened = openFile(outside(QStringLiteral(u"機器操作C.tbl")));
        QCOMPARE(opened.editor, copied);
        QCOMPARE(messages->shown().size(), size_t(answers.size()));
        if (answers.size() == 2) {
            const QString text = messages->shown()[1].text;
            for (const QString& part : {QStringLiteral(u"すでにパネル「%1」").arg(existingTable),
                                        QStringLiteral(u"ビットマップ「pic.bmp」も置き換わります"),
                                        QStringLiteral(u"機器操作K.tbl")}) {
                QVERIFY2(text.contains(part), qPrintable(text));
            }
        }
        const auto after = snapshot(kiki::test::workFolder());
        if (!copied) {
            QCOMPARE(after, before);
            return;
        }
        const QString table =
            existingTable.isEmpty() ? QStringLiteral(u"機器操作C.tbl") : existingTable;
        QCOMPARE(after.value(table), outsideTable());
        QCOMPARE(after.value(QStringLiteral("pic.bmp")), outsideBitmap());
        QVERIFY(!after.contains(QStringLiteral("Pic.bmp")) || existingTable.isEmpty());
        QCOMPARE(after.size(), before.size());
    }

    // The work folder holds the same picture under the bitmap's name, used by another panel:
    // the copy would share it, so the program asks as 作成 does; on No nothing is written.
    void outsideSharingAnExistingPicture_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void outsideSharingAnExistingPicture() {
        QFETCH(bool, yes);
        writeOutsidePanel();
        kiki::test::writeWorkFile(QStringLiteral("Pic.bmp"), outsideBitmap());
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作K.tbl"), tableNaming("pic.bmp"));
        const auto before = snapshot(kiki::test::workFolder());
        startUp();
        messages->queueAnswer(MessageBox::Answer::Yes); // copy
        messages->queueAnswer(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        const Opened opened = openFile(outside(QStringLiteral(u"機器操作C.tbl")));
        QCOMPARE(opened.editor, yes);
        QCOMPARE(messages->shown().size(), size_t(2));
        const QString text = messages->shown()[1].text;
        QCOMPARE(messages->shown()[1].kind, MessageBox::Kind::Question);
        QVERIFY2(text.contains(QStringLiteral(u"「Pic.bmp」は機器操作K.tblでも使われています")),
                 qPrintable(text));
        const auto after = snapshot(kiki::test::workFolder());
        if (!yes) {
            QCOMPARE(after, before);
        } else {
            QCOMPARE(after.value(QStringLiteral(u"機器操作C.tbl")), outsideTable());
            QCOMPARE(after.value(QStringLiteral("Pic.bmp")), outsideBitmap());
        }
    }

    void failures_data() {
        QTest::addColumn<QString>("where"); // outside, work or nothing
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        // The path named on the second line is added below.
        const QString missing = QStringLiteral(u"指定されたファイルがありません");
        const QString warning = QStringLiteral(u"警告");
        const QString error = QStringLiteral("Error");
        const QString outsideFolder = QStringLiteral("outside");
        const QString workFolder = QStringLiteral("work");
        QTest::newRow("no such file")
            << outsideFolder << QStringLiteral(u"機器操作N.tbl") << missing << warning;
        QTest::newRow("empty path") << QString() << QString() << missing << warning;
        QTest::newRow("a folder") << outsideFolder << QStringLiteral(u"機器操作D.tbl") << missing
                                  << warning;
        QTest::newRow("the work folder itself") << workFolder << QString() << missing << warning;
        QTest::newRow("damaged table outside")
            << outsideFolder << QStringLiteral(u"機器操作X.tbl")
            << QStringLiteral(u"テーブルファイルが異常です") << error;
        QTest::newRow("damaged table inside")
            << workFolder << QStringLiteral(u"機器操作X.tbl")
            << QStringLiteral(u"テーブルファイルが異常です") << error;
        QTest::newRow("bitmap missing beside the table")
            << outsideFolder << QStringLiteral(u"機器操作M.tbl")
            << QStringLiteral(u"ＢＭＰファイルが読めません") << error;
        QTest::newRow("bitmap of another size")
            << outsideFolder << QStringLiteral(u"機器操作S.tbl")
            << QStringLiteral(u"画像のサイズと合いません") << error;
        QTest::newRow("not a panel's name")
            << outsideFolder << QStringLiteral("panel.tbl")
            << QStringLiteral(u"「panel.tbl」はパネルのテーブルファイルではありません。\n"
                              u"テーブルファイルの名前は「機器操作」と英数字1文字と「.tbl」です"
                              u"（機器操作A.tbl など）。")
            << warning;
    }

    // A damaged, missing or misnamed file gets the message 開く gives, no question is asked,
    // no editor opens and nothing is written anywhere.
    void failures() {
        QFETCH(QString, where);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        writeOutsidePanel();
        QVERIFY(QDir().mkpath(outside(QStringLiteral(u"機器操作D.tbl"))));
        writeFile(outside(QStringLiteral(u"機器操作X.tbl")), "\r\n");
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作X.tbl"), "\r\n");
        writeFile(outside(QStringLiteral(u"機器操作M.tbl")), tableNaming("missing.bmp"));
        writeFile(outside(QStringLiteral(u"機器操作S.tbl")), tableNaming("small.bmp"));
        writeFile(outside(QStringLiteral("small.bmp")), kiki::test::gridBmp(2, 2, 40, 30));
        writeFile(outside(QStringLiteral("panel.tbl")), outsideTable());
        const auto before = snapshot(home.documents());
        startUp();
        const QString path = where == QStringLiteral("outside") ? outside(name)
                             : where == QStringLiteral("work")  ? workFile(name)
                                                                : QString();
        const Opened opened = openFile(path);
        QVERIFY(!opened.editor);
        if (text == QStringLiteral(u"指定されたファイルがありません") && !path.isEmpty()) {
            text += QStringLiteral(u"\n「%1」")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        }
        QCOMPARE(messages->texts(), std::vector<QString>{text});
        QCOMPARE(messages->shown()[0].caption, caption);
        QCOMPARE(snapshot(home.documents()), before);
    }

    // A path handed over while an editor is open waits until the editor has closed, then
    // opens; a hand-over without a path opens nothing.
    void handedOverWhileEditing() {
        writeWorkPanels();
        startUp();
        form->HandOver(QString());
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());

        std::unique_ptr<ModalAction> second;
        bool secondOpenedEarly = true;
        QStringList secondLocks;
        const auto first = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            form->HandOver(workFile(QStringLiteral(u"機器操作h.TBL")));
            QTest::qWait(300);
            secondOpenedEarly = QApplication::activeModalWidget() != e;
            second = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* next) {
                secondLocks =
                    QDir(kiki::test::workFolder()).entryList({QStringLiteral("*.tbl.lock")});
                kiki::test::clickButton(next, "TyuusiButton");
            });
            kiki::test::clickButton(e, "TyuusiButton");
        });
        form->OpenFile(workFile(QStringLiteral(u"機器操作G.tbl")));
        QVERIFY(first->ran());
        QVERIFY(!secondOpenedEarly);
        QTRY_VERIFY(second && second->ran());
        QCOMPARE(secondLocks, QStringList{QStringLiteral(u"機器操作h.TBL.lock")});
        QVERIFY(messages->shown().empty());
    }

    // A file manager starts one program per file: every path handed over while an editor is
    // open opens in turn, in the order it came, and a path handed over twice opens once.
    void severalHandedOverAtOnce() {
        writeWorkPanels();
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作J.tbl"), tableNaming("grid.bmp"));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作K.tbl"), tableNaming("grid.bmp"));
        startUp();
        // Each editor that opens is noted by the lock it holds, then left with キャンセル.
        QStringList opened;
        QPointer<QWidget> seen;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&] {
            auto* editor = qobject_cast<TPanelEditFm*>(QApplication::activeModalWidget());
            if (!editor || editor == seen) {
                return;
            }
            seen = editor;
            const QStringList locks =
                QDir(kiki::test::workFolder()).entryList({QStringLiteral("*.tbl.lock")});
            opened += locks.join(u'+');
            if (opened.size() == 1) {
                for (const char* name :
                     {"機器操作h.TBL", "機器操作J.tbl", "機器操作h.TBL", "機器操作K.tbl"}) {
                    form->HandOver(workFile(QString::fromUtf8(name)));
                }
                QTest::qWait(100);
            }
            kiki::test::clickButton(editor, "TyuusiButton");
        });
        closer.start();
        form->OpenFile(workFile(QStringLiteral(u"機器操作G.tbl")));
        QTRY_COMPARE(opened.size(), 4);
        QTest::qWait(300); // nothing more opens
        const QStringList expected{
            QStringLiteral(u"機器操作G.tbl.lock"), QStringLiteral(u"機器操作h.TBL.lock"),
            QStringLiteral(u"機器操作J.tbl.lock"), QStringLiteral(u"機器操作K.tbl.lock")};
        QCOMPARE(opened, expected);
        QVERIFY(messages->shown().empty());
    }
};

KIKI_GUI_TEST_MAIN(OpenByPathTest)
#include "OpenByPathTest.moc"
