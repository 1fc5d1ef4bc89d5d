// The main window's existing panels: the list and its mask, refresh, preview and opening.
#include "GuiTestSupport.h"
#include "InputStrForm.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelMarks.h"
#include "PanelTestSupport.h"
#include "TableFixture.h"

#include "Folders.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QProcess>
#include <QTabWidget>
#include <QtTest>
#include <cstdio>
#include <memory>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using kiki::test::ModalAction;
using kiki::test::sj;
using kiki::test::tableNaming;
using kiki::test::workFile;

namespace {

#ifndef _WIN32
void makeFifo(const QString& name) {
    QDir().mkpath(kiki::test::workFolder());
    QVERIFY(::mkfifo(QFile::encodeName(workFile(name)).constData(), 0600) == 0);
}
#endif

} // namespace

class PanelListTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    QListWidget* list() { return form->findChild<QListWidget*>(QStringLiteral("FileListBox")); }
    QLabel* preview() { return form->findChild<QLabel*>(QStringLiteral("Preview")); }
    QStringList listed() {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i) {
            names << list()->item(i)->text();
        }
        return names;
    }
    void select(const QString& name) { kiki::test::selectListedPanel(*form, name); }
    QImage previewImage() { return preview()->pixmap().toImage(); }

    // Panels for the preview and opening tests; G is sound, the others fail in one way each.
    void writePanels() {
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作G.tbl"), tableNaming("Grid.BMP"));
        kiki::test::writeWorkFile(QStringLiteral("grid.bmp"), kiki::test::gridBmp(3, 2, 40, 30));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作h.TBL"), tableNaming("grid.bmp"));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作M.tbl"), tableNaming("missing.bmp"));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作B.tbl"), tableNaming("broken.bmp"));
        kiki::test::writeWorkFile(QStringLiteral("broken.bmp"),
                                  QByteArray("BM\x10\0\0\0garbage", 13));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作D.tbl"), tableNaming("dir.bmp"));
        QVERIFY(QDir().mkpath(workFile(QStringLiteral("dir.bmp"))));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作O.tbl"), tableNaming("../outside.bmp"));
        QFile outside(QDir(home.documents()).filePath(QStringLiteral("outside.bmp")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(kiki::test::gridBmp(3, 2, 40, 30));
        outside.close();
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作E.tbl"), QByteArray());
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作X.tbl"), QByteArray("\r\n"));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作S.tbl"), tableNaming("small.bmp"));
        kiki::test::writeWorkFile(QStringLiteral("small.bmp"), kiki::test::gridBmp(2, 2, 40, 30));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作あ.tbl"), tableNaming("grid.bmp"));
#ifndef _WIN32
        makeFifo(QStringLiteral(u"機器操作F.tbl"));
#endif
    }

private slots:
    void init() {
        setUpTest();
    }
    void cleanup() {
        tearDownTest();
    }

    // "機器操作?.tbl", letter case ignored, "?" one character; plain files only; sorted.
    void listShowsPanelFiles() {
        for (const QString& name :
             {QStringLiteral(u"機器操作A.tbl"), QStringLiteral(u"機器操作b.TBL"),
              QStringLiteral(u"機器操作あ.tbl"), QStringLiteral(u"機器操作😀.tbl"),
              QStringLiteral(u"機器操作AB.tbl"), QStringLiteral(u"機器操作.tbl"),
              QStringLiteral("other.tbl"), QStringLiteral(u"機器操作C.tbl.bak"),
              QStringLiteral(u"x機器操作C.tbl")}) {
            kiki::test::writeWorkFile(name, "x");
        }
        QVERIFY(QDir().mkpath(workFile(QStringLiteral(u"機器操作D.tbl"))));
        startUp();
        QCOMPARE(
            listed(),
            (QStringList{QStringLiteral(u"機器操作A.tbl"), QStringLiteral(u"機器操作b.TBL"),
                         QStringLiteral(u"機器操作あ.tbl"), QStringLiteral(u"機器操作😀.tbl")}));
        QVERIFY(list()->selectedItems().isEmpty());
    }

    // A listed panel with problems carries a mark and lists them in its tooltip; its name
    // stays as it is. Mending the panel and refreshing the list takes the mark away.
    void problemsMarked() {
        const QString publish = kiki::folders::publishFolder();
        QVERIFY(QDir().mkpath(publish));
        const QByteArray grid = kiki::test::gridBmp(3, 2, 40, 30);
        for (const QString& folder : {kiki::test::workFolder(), publish}) {
            QDir().mkpath(folder);
            for (const auto& [name, bytes] :
                 {std::pair{QStringLiteral(u"機器操作G.tbl"), tableNaming("grid.bmp")},
                  std::pair{QStringLiteral("grid.bmp"), grid}}) {
                QFile f(QDir(folder).filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
        }
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作M.tbl"), tableNaming("missing.bmp"));
        startUp();
        QCOMPARE(listed(),
                 (QStringList{QStringLiteral(u"機器操作G.tbl"), QStringLiteral(u"機器操作M.tbl")}));
        // The check runs beside the window: the list is there before its marks.
        auto* marker = list()->findChild<kiki::app::PanelProblemMarker*>();
        QVERIFY(marker);
        QTRY_VERIFY(!marker->isChecking());
        QListWidgetItem* sound = list()->item(0);
        QVERIFY(sound->icon().isNull());
        QVERIFY(sound->toolTip().isEmpty());
        QListWidgetItem* marked = list()->item(1);
        QVERIFY(!marked->icon().isNull());
        QCOMPARE(
            marked->data(kiki::app::ProblemCodesRole).toStringList(),
            (QStringList{QStringLiteral("published-missing"), QStringLiteral("bitmap-missing")}));
        QCOMPARE(
            marked->toolTip(),
            QStringLiteral(u"ヴァントレルのフォルダーに「機器操作M.tbl」がありません"
                           u"（反映されていません）\nビットマップ「missing.bmp」がありません"));
        QVERIFY(messages->shown().empty());

        for (const QString& folder : {kiki::test::workFolder(), publish}) {
            QVERIFY(QFile::copy(QDir(folder).filePath(QStringLiteral("grid.bmp")),
                                QDir(folder).filePath(QStringLiteral("missing.bmp"))));
        }
        QVERIFY(QFile::copy(workFile(QStringLiteral(u"機器操作M.tbl")),
                            QDir(publish).filePath(QStringLiteral(u"機器操作M.tbl"))));
        kiki::test::clickButton(form.get(), "UpdateList");
        QTRY_VERIFY(!marker->isChecking());
        QVERIFY(list()->item(1)->icon().isNull());
        QVERIFY(list()->item(1)->toolTip().isEmpty());
        QCOMPARE(list()->item(1)->text(), QStringLiteral(u"機器操作M.tbl"));
    }

#ifndef _WIN32
    // A panel unpacked from a Windows zip has a Shift-JIS name, which the folder listing
    // leaves out: the list shows it, marked with why it cannot be opened, and not selectable.
    void aNameThatIsNoUtf8IsShownNotOpened() {
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作G.tbl"), tableNaming("grid.bmp"));
        kiki::test::writeWorkFile(QStringLiteral("grid.bmp"), kiki::test::gridBmp(3, 2, 40, 30));
        {
            const QByteArray raw = QFile::encodeName(kiki::test::workFolder()) + '/' +
                                   QByteArray::fromStdString(sj("機器操作S.tbl"));
            std::FILE* file = std::fopen(raw.constData(), "wb");
            QVERIFY(file);
            const QByteArray table = tableNaming("grid.bmp");
            std::fwrite(table.constData(), 1, static_cast<size_t>(table.size()), file);
            std::fclose(file);
        }
        startUp();
        auto* marker = list()->findChild<kiki::app::PanelProblemMarker*>();
        QVERIFY(marker);
        QTRY_VERIFY(!marker->isChecking());
        QCOMPARE(listed(),
                 (QStringList{QStringLiteral(u"機器操作G.tbl"), QStringLiteral(u"機器操作S.tbl")}));
        QListWidgetItem* shown = list()->item(1);
        QVERIFY(!shown->icon().isNull());
        QCOMPARE(shown->data(kiki::app::ProblemCodesRole).toStringList(),
                 QStringList{QStringLiteral("name-not-utf8")});
        QVERIFY(shown->toolTip().contains(QStringLiteral("UTF-8")));
        QVERIFY(!(shown->flags() & Qt::ItemIsSelectable));
        // A refresh lists it once, not once more.
        kiki::test::clickButton(form.get(), "UpdateList");
        QTRY_VERIFY(!marker->isChecking());
        QCOMPARE(list()->count(), 2);
        QVERIFY(messages->shown().empty());
    }
#endif

    // "リスト更新" and showing the tab re-read the folder and leave nothing selected.
    void refresh() {
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"), "x");
        startUp();
        select(QStringLiteral(u"機器操作A.tbl"));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作Z.tbl"), "x");
        QCOMPARE(listed().size(), 1);
        kiki::test::clickButton(form.get(), "UpdateList");
        QCOMPARE(listed(),
                 (QStringList{QStringLiteral(u"機器操作A.tbl"), QStringLiteral(u"機器操作Z.tbl")}));
        QVERIFY(list()->selectedItems().isEmpty());

        select(QStringLiteral(u"機器操作Z.tbl"));
        QVERIFY(QFile::remove(workFile(QStringLiteral(u"機器操作Z.tbl"))));
        auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(1);
        QCOMPARE(listed(), QStringList{QStringLiteral(u"機器操作A.tbl")});
        QVERIFY(list()->selectedItems().isEmpty());

        // With nothing selected "開く" does nothing.
        kiki::test::clickButton(form.get(), "OpenButton");
        QVERIFY(messages->shown().empty());
    }

    void previewKeepsPictureOnFailure_data() {
        QTest::addColumn<QString>("panel");
        QTest::newRow("bitmap missing") << QStringLiteral(u"機器操作M.tbl");
        QTest::newRow("bitmap broken") << QStringLiteral(u"機器操作B.tbl");
        QTest::newRow("bitmap is a folder") << QStringLiteral(u"機器操作D.tbl");
        QTest::newRow("bitmap outside the folder") << QStringLiteral(u"機器操作O.tbl");
        QTest::newRow("table file empty") << QStringLiteral(u"機器操作E.tbl");
#ifndef _WIN32
        QTest::newRow("table file a FIFO") << QStringLiteral(u"機器操作F.tbl");
#endif
    }

    // The preview finds the bitmap when only the letter case differs; whatever fails leaves
    // the previous picture, without a message and without waiting.
    void previewKeepsPictureOnFailure() {
        QFETCH(QString, panel);
        writePanels();
        startUp();
        QVERIFY(previewImage().isNull());
        select(QStringLiteral(u"機器操作G.tbl"));
        const QImage grid = previewImage();
        QCOMPARE(grid.size(), QSize(120, 60));
        QCOMPARE(grid.pixel(0, 0) & 0xffffff, 0u);
        QCOMPARE(grid.pixel(1, 1) & 0xffffff, 0xffffffu);

        select(panel);
        QCOMPARE(previewImage(), grid);
        QVERIFY(messages->shown().empty());
    }

    void open_data() {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("removeFirst");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");

        const QString missing = QStringLiteral(u"指定されたファイルがありません");
        const QString warning = QStringLiteral(u"警告");
        QTest::newRow("sound panel")
            << QStringLiteral(u"機器操作G.tbl") << false << QString() << QString();
        QTest::newRow("lower-case identifier, upper-case suffix")
            << QStringLiteral(u"機器操作h.TBL") << false << QString() << QString();
        QTest::newRow("double-byte identifier")
            << QStringLiteral(u"機器操作あ.tbl") << false << missing << warning;
        QTest::newRow("removed since listed")
            << QStringLiteral(u"機器操作M.tbl") << true << missing << warning;
#ifndef _WIN32
        QTest::newRow("a FIFO") << QStringLiteral(u"機器操作F.tbl") << false << missing << warning;
#endif
        QTest::newRow("damaged table") << QStringLiteral(u"機器操作X.tbl") << false
                                       << QStringLiteral(u"テーブルファイルが異常です") << "Error";
        QTest::newRow("missing bitmap") << QStringLiteral(u"機器操作M.tbl") << false
                                        << QStringLiteral(u"ＢＭＰファイルが読めません") << "Error";
        QTest::newRow("bitmap of another size")
            << QStringLiteral(u"機器操作S.tbl") << false
            << QStringLiteral(u"画像のサイズと合いません") << "Error";
    }

    // When the editor closes, the list is read again and the panel's new picture shows.
    void listAndPreviewRefreshedAfterTheEditor() {
        writePanels();
        startUp();
        select(QStringLiteral(u"機器操作G.tbl"));
        QImage saved(120, 60, QImage::Format_RGB32);
        saved.fill(Qt::darkGreen);
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            // What a save in the editor does to the files.
            QVERIFY(saved.save(workFile(QStringLiteral("grid.bmp")), "BMP"));
            kiki::test::writeWorkFile(QStringLiteral(u"機器操作N.tbl"), tableNaming("grid.bmp"));
            kiki::test::clickButton(e, "TyuusiButton");
        });
        kiki::test::clickButton(form.get(), "OpenButton");
        QVERIFY(editor->ran());
        QVERIFY(listed().contains(QStringLiteral(u"機器操作N.tbl")));
        QCOMPARE(previewImage().convertToFormat(QImage::Format_RGB32), saved);
        QCOMPARE(list()->selectedItems().size(), 1);
        QCOMPARE(list()->selectedItems().front()->text(), QStringLiteral(u"機器操作G.tbl"));
    }

    // A panel open in an editor is locked; another program opening it is told who has it and
    // opens nothing. A lock left by a process that has ended is taken over.
    void aPanelOpenElsewhereIsNotOpened() {
        writePanels();
        startUp();
        const QString lockPath = workFile(QStringLiteral(u"機器操作G.tbl.lock"));
        bool lockedWhileOpen = false;
        const auto openG = [&] {
            select(QStringLiteral(u"機器操作G.tbl"));
            const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
                lockedWhileOpen = QFile::exists(lockPath);
                kiki::test::clickButton(e, "TyuusiButton");
            });
            kiki::test::clickButton(form.get(), "OpenButton");
            return editor->ran();
        };
        QVERIFY(openG());
        QVERIFY(lockedWhileOpen);
        QVERIFY(!QFile::exists(lockPath));
        QVERIFY(!listed().contains(QStringLiteral(u"機器操作G.tbl.lock")));

        {
            // Held by a live program (here, this one through a lock of its own).
            QLockFile other(lockPath);
            QVERIFY(other.tryLock(0));
            messages->clear();
            QVERIFY(!openG());
            QCOMPARE(messages->shown().size(), size_t(1));
            QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
            const QString text = messages->shown()[0].text;
            QVERIFY2(text.startsWith(QStringLiteral(
                         u"パネル「機器操作G.tbl」は、ほかのプログラムで編集中のため開けません。")),
                     qPrintable(text));
            QVERIFY2(text.contains(QString::number(QCoreApplication::applicationPid())),
                     qPrintable(text));
        }

        // Left behind by a process that has ended: its number names no running program.
        QLockFile probe(lockPath);
        QVERIFY(probe.tryLock(0));
        QByteArray content = kiki::test::readFileBytes(lockPath);
        probe.unlock();
        QProcess ended;
        ended.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(ended.waitForStarted());
        const qint64 deadPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        content.replace(0, content.indexOf('\n'), QByteArray::number(deadPid));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作G.tbl.lock"), content);
        messages->clear();
        QVERIFY(openG());
        QVERIFY(messages->shown().empty());
        QVERIFY(!QFile::exists(lockPath));
    }

    // A lock file that cannot be read (left empty or damaged by a power cut) is stale and
    // taken over unasked; one made on another computer is asked about, naming that computer
    // and the lock file, and taken over only on Yes.
    void locksThatCannotBeReadOrComeFromElsewhere_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("answer"); // to the question, when there is one
        QTest::addColumn<bool>("opens");
        QTest::newRow("empty") << QByteArray() << -1 << true;
        QTest::newRow("damaged") << QByteArray("\xff\xfe\0garbage") << -1 << true;
        const QByteArray foreign("4242\nkikipanel\nfar-away-pc\n");
        QTest::newRow("another computer, No")
            << foreign << int(kiki::MessageBox::Answer::No) << false;
        QTest::newRow("another computer, Yes")
            << foreign << int(kiki::MessageBox::Answer::Yes) << true;
    }
    void locksThatCannotBeReadOrComeFromElsewhere() {
        QFETCH(QByteArray, content);
        QFETCH(int, answer);
        QFETCH(bool, opens);
        writePanels();
        startUp();
        const QString lockPath =
            kiki::test::writeWorkFile(QStringLiteral(u"機器操作G.tbl.lock"), content);
        if (answer >= 0) {
            messages->queueAnswer(static_cast<kiki::MessageBox::Answer>(answer));
        }
        select(QStringLiteral(u"機器操作G.tbl"));
        bool lockedByUs = false;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            lockedByUs = kiki::test::readFileBytes(lockPath).startsWith(
                QByteArray::number(QCoreApplication::applicationPid()));
            kiki::test::clickButton(e, "TyuusiButton");
        });
        kiki::test::clickButton(form.get(), "OpenButton");
        QCOMPARE(editor->ran(), opens);
        if (answer < 0) {
            QVERIFY(messages->shown().empty());
        } else {
            QCOMPARE(messages->shown().size(), size_t(1));
            QCOMPARE(messages->shown()[0].kind, kiki::MessageBox::Kind::Question);
            const QString text = messages->shown()[0].text;
            QVERIFY2(text.contains(QStringLiteral("far-away-pc")), qPrintable(text));
            QVERIFY2(text.contains(QDir::toNativeSeparators(lockPath)), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral(u"機器操作G.tbl")), qPrintable(text));
        }
        if (opens) {
            QVERIFY(lockedByUs);
            QVERIFY(!QFile::exists(lockPath));
        } else {
            QCOMPARE(kiki::test::readFileBytes(lockPath), content);
        }
    }

    // G and h share one bitmap: while another program edits h, G does not open, and a bitmap
    // written by someone else while G is open is not overwritten by 保存 unasked.
    void aSharedBitmapIsLockedAndChecked() {
        writePanels();
        startUp();
        {
            QLockFile other(workFile(QStringLiteral("grid.bmp.lock")));
            QVERIFY(other.tryLock(0));
            select(QStringLiteral(u"機器操作G.tbl"));
            const auto editor = ModalAction::on<TPanelEditFm>(
                [&](TPanelEditFm* e) { kiki::test::clickButton(e, "TyuusiButton"); });
            kiki::test::clickButton(form.get(), "OpenButton");
            QVERIFY(!editor->ran());
            QCOMPARE(messages->shown().size(), size_t(1));
            QCOMPARE(messages->shown()[0].kind, kiki::MessageBox::Kind::Warning);
            const QString text = messages->shown()[0].text;
            QVERIFY2(text.contains(QStringLiteral("grid.bmp")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("grid.bmp.lock")), qPrintable(text));
            QVERIFY(!QFile::exists(workFile(QStringLiteral(u"機器操作G.tbl.lock"))));
        }

        messages->clear();
        QByteArray theirs = kiki::test::gridBmp(3, 2, 40, 30);
        theirs[theirs.size() - 10] = '\x55'; // a label another editor drew
        QByteArray afterNo;
        bool stayedOpen = false;
        bool bitmapLocked = false;
        select(QStringLiteral(u"機器操作G.tbl"));
        bool labelled = false;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            bitmapLocked = QFile::exists(workFile(QStringLiteral("grid.bmp.lock")));
            // A label: the picture changes, so 保存 has a bitmap to write.
            const auto label = ModalAction::on<TInputStringFm>([](TInputStringFm* d) {
                kiki::test::typeText(d->VString(), QStringLiteral("X"));
                kiki::test::clickButton(d, "Button1");
            });
            // The picture itself, not whatever has focus: on a busy machine the editor may
            // not be the active window yet when this runs.
            e->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(e));
            QTest::keyClick(e->PictureWidget(), Qt::Key_Menu);
            labelled = label->ran();
            kiki::test::writeWorkFile(QStringLiteral("grid.bmp"), theirs);
            messages->queueAnswer(kiki::MessageBox::Answer::No);
            kiki::test::clickButton(e, "SaveQuit");
            stayedOpen = e->isVisible();
            afterNo = kiki::test::readFileBytes(workFile(QStringLiteral("grid.bmp")));
            messages->queueAnswer(kiki::MessageBox::Answer::Yes); // overwrite
            messages->queueAnswer(kiki::MessageBox::Answer::No);  // do not publish
            kiki::test::clickButton(e, "SaveQuit");
        });
        kiki::test::clickButton(form.get(), "OpenButton");
        QVERIFY(editor->ran());
        QVERIFY(labelled);
        QVERIFY(bitmapLocked);
        QVERIFY(stayedOpen);
        QCOMPARE(afterNo, theirs);
        const auto& shown = messages->shown();
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown[0].kind, kiki::MessageBox::Kind::Question);
        QVERIFY2(shown[0].text.contains(QStringLiteral(u"ビットマップファイル")) &&
                     shown[0].text.contains(QStringLiteral(u"書き換えられています")),
                 qPrintable(shown[0].text));
        QVERIFY(kiki::test::readFileBytes(workFile(QStringLiteral("grid.bmp"))) != theirs);
        QVERIFY(!QFile::exists(workFile(QStringLiteral("grid.bmp.lock"))));
    }

    // A table file another program wrote while the panel was open is not overwritten by 保存
    // unasked; No leaves it and the editor open, Yes writes the panel.
    void aTableChangedMeanwhileIsAskedAbout() {
        writePanels();
        startUp();
        select(QStringLiteral(u"機器操作G.tbl"));
        const QByteArray theirs = tableNaming("Grid.BMP") + "\r\n";
        bool stayedOpen = false;
        QByteArray afterNo;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            kiki::test::writeWorkFile(QStringLiteral(u"機器操作G.tbl"), theirs);
            messages->queueAnswer(kiki::MessageBox::Answer::No);
            kiki::test::clickButton(e, "SaveQuit");
            stayedOpen = e->isVisible();
            afterNo = kiki::test::readFileBytes(workFile(QStringLiteral(u"機器操作G.tbl")));
            messages->queueAnswer(kiki::MessageBox::Answer::Yes); // overwrite
            messages->queueAnswer(kiki::MessageBox::Answer::No);  // do not publish
            kiki::test::clickButton(e, "SaveQuit");
        });
        kiki::test::clickButton(form.get(), "OpenButton");
        QVERIFY(editor->ran());
        QVERIFY(stayedOpen);
        QCOMPARE(afterNo, theirs);
        const auto& shown = messages->shown();
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown[0].kind, kiki::MessageBox::Kind::Question);
        QVERIFY2(shown[0].text.contains(QStringLiteral(u"書き換えられています")),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[1].text, shown[0].text);
        const QByteArray written =
            kiki::test::readFileBytes(workFile(QStringLiteral(u"機器操作G.tbl")));
        QVERIFY(written != theirs);
        QVERIFY(written.startsWith(tableNaming("Grid.BMP"))); // the panel, in canonical form
    }

    // "開く": read, check, then the panel editor until it closes; any failure is shown and
    // no editor opens.
    void open() {
        QFETCH(QString, panel);
        QFETCH(bool, removeFirst);
        QFETCH(QString, text);
        QFETCH(QString, caption);

        writePanels();
        startUp();
        select(panel);
        if (removeFirst) {
            QVERIFY(QFile::remove(workFile(panel)));
        }
        QSize editorPicture;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            editorPicture = e->Picture().size();
            kiki::test::clickButton(e, "TyuusiButton");
        });
        kiki::test::clickButton(form.get(), "OpenButton");
        QCOMPARE(editor->ran(), text.isEmpty());
        if (text.isEmpty()) {
            QVERIFY(messages->shown().empty());
            QCOMPARE(editorPicture, QSize(120, 60));
        } else {
            QCOMPARE(messages->texts(), std::vector<QString>{text});
            QCOMPARE(messages->shown()[0].caption, caption);
        }
        QVERIFY(form->isVisible());
    }
};

KIKI_GUI_TEST_MAIN(PanelListTest)
#include "PanelListTest.moc"
