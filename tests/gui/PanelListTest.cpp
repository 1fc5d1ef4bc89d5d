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
#include "PicturePreview.h"
#include "TableFixture.h"

#include "Folders.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QProcess>
#include <QStyledItemDelegate>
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
// Makes a named pipe in the work folder. Opening one for reading normally blocks until something
// opens it for writing, and nothing here does, so a program that opened this file like a plain one
// would hang the test instead of failing it.
void makeFifo(const QString& name) {
    QDir().mkpath(kiki::test::workFolder());
    // On failure QVERIFY marks the test failed and returns from this helper only; the caller
    // carries on. That return carries no value, so the helper has to stay void.
    QVERIFY(::mkfifo(QFile::encodeName(workFile(name)).constData(), 0600) == 0);
}
#endif

// The rows of the opening test, opened one way.
void addOpenRows(const QString& way) {
    // Starts a row tagged with the way and the name, such as "開く, sound panel", and fills the
    // first column. The returned reference lets each row below stream the other four: panel,
    // removeFirst, text, caption. That order must match the columns in open_data().
    const auto newRow = [&way](const char* name) -> QTestData& {
        return QTest::addRow("%s, %s", qPrintable(way), name) << way;
    };

    const auto missing = [](const char16_t* name) {
        return QStringLiteral(u"指定されたファイルがありません\n「%1」")
            .arg(QString::fromUtf16(name));
    };
    const QString warning = QStringLiteral(u"警告");
    const QString error = QStringLiteral("Error");
    // An empty text means success: open() then expects the editor to run and no message to appear.
    newRow("sound panel") << QStringLiteral(u"機器操作G.tbl") << false << QString() << QString();
    newRow("lower-case identifier, upper-case suffix")
        << QStringLiteral(u"機器操作h.TBL") << false << QString() << QString();
    // writePanels() does create this file and the list shows names like it, yet opening it is
    // expected to report it as not found.
    newRow("double-byte identifier")
        << QStringLiteral(u"機器操作あ.tbl") << false << missing(u"機器操作あ.tbl") << warning;
    // The true makes open() delete the table after selecting it. M's bitmap is missing as well, so
    // the expected text also shows that the table file is looked for first.
    newRow("removed since listed")
        << QStringLiteral(u"機器操作M.tbl") << true << missing(u"機器操作M.tbl") << warning;
#ifndef _WIN32
    newRow("a FIFO") << QStringLiteral(u"機器操作F.tbl") << false << missing(u"機器操作F.tbl")
                     << warning;
#endif
    // X holds nothing but a line end, so there is a file to read but no bitmap name in it.
    newRow("damaged table") << QStringLiteral(u"機器操作X.tbl") << false
                            << QStringLiteral(u"テーブルファイルが異常です") << error;
    // The same panel M as above, but with its table left in place, so the failure moves on to the
    // bitmap.
    newRow("missing bitmap") << QStringLiteral(u"機器操作M.tbl") << false
                             << QStringLiteral(u"ＢＭＰファイルが読めません") << error;
    // S names a valid bitmap made as 2 by 2 cells of 40 × 30, where the sound one has 3 by 2, so
    // it is 80 pixels wide instead of 120.
    newRow("bitmap of another size") << QStringLiteral(u"機器操作S.tbl") << false
                                     << QStringLiteral(u"画像のサイズと合いません") << error;
}

// Where the list's delegate draws the text of a row, worked out as it does when it paints.
struct TextPlace : QStyledItemDelegate {
    // Gives the text rectangle in viewport coordinates. It sits in a delegate subclass because
    // initStyleOption() is protected there.
    QRect of(QListWidget* list, int row) const {
        const QModelIndex index = list->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        // Has to be set before initStyleOption(), which takes this size as the upper limit for the
        // row's icon; the icon's width in turn decides where the text starts.
        option.decorationSize = list->iconSize();
        option.rect = list->visualRect(index);
        initStyleOption(&option, index);
        return list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
    }
};

} // namespace

// The usual shape of a test: write the files, call startUp(), then work the window through its
// named widgets and compare. A file written after startUp() is not in the list until something
// makes the window read the folder again. The members form, messages and home are inherited.
class PanelListTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    QListWidget* list() { return form->findChild<QListWidget*>(QStringLiteral("FileListBox")); }
    kiki::app::PicturePreview* preview() {
        return form->findChild<kiki::app::PicturePreview*>(QStringLiteral("Preview"));
    }
    // Returns the names in the order the rows stand, so comparing the result checks the sorting as
    // well as the selection of files.
    QStringList listed() {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i) {
            names << list()->item(i)->text();
        }
        return names;
    }
    void select(const QString& name) { kiki::test::selectListedPanel(*form, name); }
    QImage previewImage() { return preview()->picture(); }

    // Panels for the preview and opening tests; G is sound, the others fail in one way each.
    void writePanels() {
        // The table says Grid.BMP while the file is grid.bmp. On a file system that tells letter
        // case apart, even the sound panel opens only if the bitmap is looked up without regard to
        // case.
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作G.tbl"), tableNaming("Grid.BMP"));
        kiki::test::writeWorkFile(QStringLiteral("grid.bmp"), kiki::test::gridBmp(3, 2, 40, 30));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作h.TBL"), tableNaming("grid.bmp"));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作M.tbl"), tableNaming("missing.bmp"));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作B.tbl"), tableNaming("broken.bmp"));
        // The length is given because the text contains zero bytes. Without it QByteArray would
        // stop at the first one and keep 3 bytes; with it all 13 are written, 6 of header and 7 of
        // "garbage".
        kiki::test::writeWorkFile(QStringLiteral("broken.bmp"),
                                  QByteArray("BM\x10\0\0\0garbage", 13));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作D.tbl"), tableNaming("dir.bmp"));
        // The name exists but is a folder, which separates "cannot be read" from "is not there".
        QVERIFY(QDir().mkpath(workFile(QStringLiteral("dir.bmp"))));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作O.tbl"), tableNaming("../outside.bmp"));
        // A good bitmap is written outside the work folder, so that a panel pointing there is
        // refused for its path and not because the picture is absent or bad.
        QFile outside(QDir(home.documents()).filePath(QStringLiteral("outside.bmp")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(kiki::test::gridBmp(3, 2, 40, 30));
        outside.close();
        // E and X differ on purpose: E has no bytes at all and counts as unreadable, while X has
        // one empty line and counts as a table without a bitmap name. The preview has a text for
        // each.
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
    // Qt Test runs init() and cleanup() around every row of a data-driven test, not just once per
    // function, so each row writes its own files after a new set-up.
    void init() {
        setUpTest();
    }
    // Runs after a failed test too, so a check that returns early needs no tidying of its own.
    void cleanup() {
        tearDownTest();
    }

    // "機器操作?.tbl", letter case ignored, "?" one character; plain files only; sorted.
    void listShowsPanelFiles() {
        // The first four names fit the mask and the other five each miss it in one way. The emoji
        // takes two UTF-16 units but is one character, so a mask that counted units would wrongly
        // drop it, just as it rightly drops "AB". The content "x" is no valid table; listing does
        // not depend on it.
        for (const QString& name :
             {QStringLiteral(u"機器操作A.tbl"), QStringLiteral(u"機器操作b.TBL"),
              QStringLiteral(u"機器操作あ.tbl"), QStringLiteral(u"機器操作😀.tbl"),
              QStringLiteral(u"機器操作AB.tbl"), QStringLiteral(u"機器操作.tbl"),
              QStringLiteral("other.tbl"), QStringLiteral(u"機器操作C.tbl.bak"),
              QStringLiteral(u"x機器操作C.tbl")}) {
            kiki::test::writeWorkFile(name, "x");
        }
        // The name fits the mask, but it is a folder and must stay out of the list.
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
        // G and its bitmap go into both folders with the same bytes, which leaves G nothing to
        // report. M is written to the work folder alone and names a bitmap that is in neither.
        for (const QString& folder : {kiki::test::workFolder(), publish}) {
            QDir().mkpath(folder);
            for (const auto& [name, bytes] :
                 {std::pair{QStringLiteral(u"機器操作G.tbl"), tableNaming("grid.bmp")},
                  std::pair{QStringLiteral("grid.bmp"), grid}}) {
                // The file is closed by the destructor at the end of each pass, so its bytes are
                // on disk before startUp() reads them.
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
        // QTRY_VERIFY keeps the event loop running while it polls, which lets the check finish.
        // Reading the roles before that would depend on timing.
        QTRY_VERIFY(!marker->isChecking());
        // The list is sorted, so row 0 is G and row 1 is M.
        QListWidgetItem* sound = list()->item(0);
        QVERIFY(sound->data(kiki::app::ProblemCodesRole).toStringList().isEmpty());
        QVERIFY(sound->toolTip().isEmpty());
        QListWidgetItem* marked = list()->item(1);
        QVERIFY(!marked->icon().isNull());
        // The names line up, marked or not: the mark's room is kept on every row.
        QCOMPARE(TextPlace().of(list(), 0).left(), TextPlace().of(list(), 1).left());
        // Compares the drawn pixels, because a sound row may carry an icon too, a blank one that
        // keeps the room. Testing for a null icon would not tell the two apart.
        QVERIFY(marked->icon().pixmap(12).toImage() != sound->icon().pixmap(12).toImage());
        // The order counts: the tooltip below has one line per code, in the same sequence.
        QCOMPARE(
            marked->data(kiki::app::ProblemCodesRole).toStringList(),
            (QStringList{QStringLiteral("published-missing"), QStringLiteral("bitmap-missing")}));
        QCOMPARE(
            marked->toolTip(),
            QStringLiteral(u"ヴァントレルのフォルダーに「機器操作M.tbl」がありません"
                           u"（反映されていません）\nビットマップ「missing.bmp」がありません"));
        QVERIFY(messages->shown().empty());

        // Mends M in both folders: the missing bitmap becomes a copy of grid.bmp, and M's table is
        // then copied to the publish folder. QFile::copy() refuses to replace an existing file, so
        // its success also proves that these files were absent until now.
        for (const QString& folder : {kiki::test::workFolder(), publish}) {
            QVERIFY(QFile::copy(QDir(folder).filePath(QStringLiteral("grid.bmp")),
                                QDir(folder).filePath(QStringLiteral("missing.bmp"))));
        }
        QVERIFY(QFile::copy(workFile(QStringLiteral(u"機器操作M.tbl")),
                            QDir(publish).filePath(QStringLiteral(u"機器操作M.tbl"))));
        kiki::test::clickButton(form.get(), "UpdateList");
        QTRY_VERIFY(!marker->isChecking());
        // Rows are fetched again from here on. The item pointers taken before the refresh may
        // belong to rows that the new reading has replaced. The marker is a child of the list
        // itself and is still used.
        QVERIFY(list()->item(1)->data(kiki::app::ProblemCodesRole).toStringList().isEmpty());
        // The mark is gone when M's icon draws the same pixels as that of G, which never had a
        // problem.
        QCOMPARE(list()->item(1)->icon().pixmap(12).toImage(),
                 list()->item(0)->icon().pixmap(12).toImage());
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
            // QFile would encode a QString name by itself, so the path is joined as raw bytes and
            // opened with fopen(): the folder in the system's encoding, then the file name in
            // Shift-JIS.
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
        // The name is shown decoded and sorted among the others, although its bytes on disk differ
        // from what this string would encode to.
        QCOMPARE(listed(),
                 (QStringList{QStringLiteral(u"機器操作G.tbl"), QStringLiteral(u"機器操作S.tbl")}));
        QListWidgetItem* shown = list()->item(1);
        QVERIFY(!shown->icon().isNull());
        // Exactly one code is expected; no other problem is reported for a file whose name already
        // prevents opening it.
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
        // Z is on disk by now but not in the list, which shows that the next change comes from the
        // button and not from a watch on the folder.
        QCOMPARE(listed().size(), 1);
        kiki::test::clickButton(form.get(), "UpdateList");
        QCOMPARE(listed(),
                 (QStringList{QStringLiteral(u"機器操作A.tbl"), QStringLiteral(u"機器操作Z.tbl")}));
        QVERIFY(list()->selectedItems().isEmpty());

        select(QStringLiteral(u"機器操作Z.tbl"));
        QVERIFY(QFile::remove(workFile(QStringLiteral(u"機器操作Z.tbl"))));
        auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        // Setting the index that is already current would do nothing, so the test goes to the
        // other tab and comes back. Z was deleted beforehand, so its absence proves that the
        // folder was read again.
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(1);
        QCOMPARE(listed(), QStringList{QStringLiteral(u"機器操作A.tbl")});
        QVERIFY(list()->selectedItems().isEmpty());

        // With nothing selected "開く" does nothing.
        kiki::test::clickButton(form.get(), "OpenButton");
        QVERIFY(messages->shown().empty());
    }

    void previewFollowsSelection_data() {
        QTest::addColumn<QStringList>("steps"); // "select <panel>", "refresh", "tab", "editor"
        QTest::addColumn<QString>("selected");  // empty: nothing selected
        QTest::addColumn<QString>("shown");     // "picture", or the text shown instead

        const QString none = QStringLiteral(u"パネルを選ぶと、ここに絵が出ます");
        // Builds a step such as "select 機器操作G.tbl". The test recognises the prefix and cuts off
        // its seven characters.
        const auto sel = [](const char16_t* panel) {
            return QStringLiteral("select ") + QString::fromUtf16(panel);
        };
        const QString g = sel(u"機器操作G.tbl");
        QTest::newRow("nothing yet") << QStringList{} << QString() << none;
        QTest::newRow("sound panel")
            << QStringList{g} << QStringLiteral(u"機器操作G.tbl") << QStringLiteral("picture");
        QTest::newRow("bitmap found in another letter case")
            << QStringList{g, sel(u"機器操作h.TBL")} << QStringLiteral(u"機器操作h.TBL")
            << QStringLiteral("picture");
        // In this row and the other failing ones that follow, up to the FIFO, G is selected first.
        // A picture is then already showing, and a preview that failed to clear it would be
        // caught.
        QTest::newRow("bitmap missing")
            << QStringList{g, sel(u"機器操作M.tbl")} << QStringLiteral(u"機器操作M.tbl")
            << QStringLiteral(u"ビットマップがありません（missing.bmp）");
        QTest::newRow("bitmap broken")
            << QStringList{g, sel(u"機器操作B.tbl")} << QStringLiteral(u"機器操作B.tbl")
            << QStringLiteral(u"ビットマップが読めません（broken.bmp）");
        QTest::newRow("bitmap is a folder")
            << QStringList{g, sel(u"機器操作D.tbl")} << QStringLiteral(u"機器操作D.tbl")
            << QStringLiteral(u"ビットマップが読めません（dir.bmp）");
        QTest::newRow("bitmap outside the folder")
            << QStringList{g, sel(u"機器操作O.tbl")} << QStringLiteral(u"機器操作O.tbl")
            << QStringLiteral(u"ビットマップ名「../outside.bmp」はフォルダーの外を指しています");
        QTest::newRow("table file empty")
            << QStringList{g, sel(u"機器操作E.tbl")} << QStringLiteral(u"機器操作E.tbl")
            << QStringLiteral(u"テーブルファイルが読めません");
        QTest::newRow("table file without a bitmap name")
            << QStringList{g, sel(u"機器操作X.tbl")} << QStringLiteral(u"機器操作X.tbl")
            << QStringLiteral(u"テーブルファイルにビットマップ名がありません");
#ifndef _WIN32
        // Selecting must not open the pipe in a way that waits for a writer, or the window would
        // hang here.
        QTest::newRow("table file a FIFO")
            << QStringList{g, sel(u"機器操作F.tbl")} << QStringLiteral(u"機器操作F.tbl")
            << QStringLiteral(u"テーブルファイルが読めません");
#endif
        // A refresh drops the selection, so the preview goes back to its opening text. Returning
        // to the tab, in the next row, does the same.
        QTest::newRow("refreshed")
            << QStringList{g, QStringLiteral("refresh")} << QString() << none;
        QTest::newRow("tab shown again")
            << QStringList{g, QStringLiteral("tab")} << QString() << none;
        // Unlike a refresh, closing the editor keeps the selection. M comes first, so its error
        // text must be gone as well.
        QTest::newRow("after the editor")
            << QStringList{sel(u"機器操作M.tbl"), g, QStringLiteral("editor")}
            << QStringLiteral(u"機器操作G.tbl") << QStringLiteral("picture");
        // The other way round: the picture shown again after the editor closed must not stay when
        // M is selected next.
        QTest::newRow("missing after the editor")
            << QStringList{g, QStringLiteral("editor"), sel(u"機器操作M.tbl")}
            << QStringLiteral(u"機器操作M.tbl")
            << QStringLiteral(u"ビットマップがありません（missing.bmp）");
    }

    // The preview shows the selected panel's picture, or says in a few words why it cannot;
    // it never shows another panel's. "開く" is there exactly when a panel is selected.
    // Nothing is asked or reported, and nothing waits.
    void previewFollowsSelection() {
        QFETCH(QStringList, steps);
        QFETCH(QString, selected);
        QFETCH(QString, shown);
        writePanels();
        startUp();
        for (const QString& step : steps) {
            if (step.startsWith(QStringLiteral("select "))) {
                // Seven is the length of "select " with its space, so what is left is the bare
                // file name.
                select(step.mid(7));
            } else if (step == QStringLiteral("refresh")) {
                kiki::test::clickButton(form.get(), "UpdateList");
            } else if (step == QStringLiteral("tab")) {
                auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
                tabs->setCurrentIndex(0);
                tabs->setCurrentIndex(1);
            } else if (step == QStringLiteral("editor")) {
                // Set up before the click, because the click returns only when the modal editor
                // has closed. The action presses the button that closes it; without that the test
                // would wait for good. ran() tells afterwards whether an editor came up at all.
                const auto editor = ModalAction::on<TPanelEditFm>(
                    [](TPanelEditFm* e) { kiki::test::clickButton(e, "TyuusiButton"); });
                kiki::test::clickButton(form.get(), "OpenButton");
                QVERIFY(editor->ran());
            }
        }
        const QList<QListWidgetItem*> items = list()->selectedItems();
        // No selection is turned into an empty string, so one column covers both cases.
        QCOMPARE(items.isEmpty() ? QString() : items.front()->text(), selected);
        QCOMPARE(form->findChild<QWidget*>(QStringLiteral("OpenButton"))->isEnabled(),
                 !selected.isEmpty());
        if (shown == QStringLiteral("picture")) {
            // 3 cells of 40 by 2 cells of 30 make 120 × 60. The corner pixel is black and the one
            // diagonally inside it is white, so two pixels tell this picture from a blank one. The
            // mask drops the alpha byte, which may vary with the image format.
            QCOMPARE(previewImage().size(), QSize(120, 60));
            QCOMPARE(previewImage().pixel(0, 0) & 0xffffff, 0u);
            QCOMPARE(previewImage().pixel(1, 1) & 0xffffff, 0xffffffu);
            QCOMPARE(preview()->text(), QStringLiteral(u"120 × 60"));
        } else {
            // The picture must really be empty and take up no area; the right text over an old
            // picture would not be enough.
            QVERIFY(previewImage().isNull());
            QVERIFY(preview()->pictureRect().isEmpty());
            QCOMPARE(preview()->text(), shown);
            // A screen reader reads it too.
            QCOMPARE(preview()->accessibleDescription(), shown);
        }
        QVERIFY(messages->shown().empty());
    }

    // Runs each opening scenario twice, once by button and once by double click: 16 rows, or 14 on
    // Windows, where there is no pipe.
    void open_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("removeFirst");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        for (const char* way : {"開く", "double click"}) {
            addOpenRows(QString::fromUtf8(way));
        }
    }
    // When the editor closes, the list is read again and the panel's new picture shows.
    void listAndPreviewRefreshedAfterTheEditor() {
        writePanels();
        startUp();
        select(QStringLiteral(u"機器操作G.tbl"));
        // It has the same size as G's bitmap, since a bitmap of another size would make the panel
        // fail to open, and a colour the grid does not have, so old and new cannot be confused.
        QImage saved(120, 60, QImage::Format_RGB32);
        saved.fill(Qt::darkGreen);
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            // What a save in the editor does to the files.
            QVERIFY(saved.save(workFile(QStringLiteral("grid.bmp")), "BMP"));
            // A new panel is the evidence that the list was read again; the picture alone would
            // only show that the preview was.
            kiki::test::writeWorkFile(QStringLiteral(u"機器操作N.tbl"), tableNaming("grid.bmp"));
            kiki::test::clickButton(e, "TyuusiButton");
        });
        kiki::test::clickButton(form.get(), "OpenButton");
        QVERIFY(editor->ran());
        QVERIFY(listed().contains(QStringLiteral(u"機器操作N.tbl")));
        // Both images are brought to one pixel format, so that the comparison is about colours and
        // not about how the file was decoded.
        QCOMPARE(previewImage().convertToFormat(QImage::Format_RGB32), saved);
        // The selection survives this reading of the list, whereas the refresh button clears it.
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
        // Tries to open G and returns whether an editor appeared. The lock is looked at from
        // inside the editor, because it is gone again once the click returns.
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
            // A second QLockFile on the same path is refused even within one process, so this
            // object can stand in for another program. The zero means no waiting. Its destructor
            // releases the lock at the end of the block, before the next part needs the path.
            QVERIFY(other.tryLock(0));
            // Cleared so that the count below covers this attempt alone.
            messages->clear();
            QVERIFY(!openG());
            QCOMPARE(messages->shown().size(), size_t(1));
            QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
            const QString text = messages->shown()[0].text;
            QVERIFY2(text.startsWith(QStringLiteral(
                         u"パネル「機器操作G.tbl」は、ほかのプログラムで編集中のため開けません。")),
                     qPrintable(text));
            // The message names the process that holds the lock, which is this one, as the test
            // took the lock itself.
            QVERIFY2(text.contains(QString::number(QCoreApplication::applicationPid())),
                     qPrintable(text));
        }

        // Left behind by a process that has ended: its number names no running program.
        QLockFile probe(lockPath);
        QVERIFY(probe.tryLock(0));
        // Read while the lock is held, since unlocking removes the file. Taking a real lock as the
        // pattern keeps the lines after the process number right for this computer.
        QByteArray content = kiki::test::readFileBytes(lockPath);
        probe.unlock();
        QProcess ended;
        // Starts this test program once more with a Qt Test option that only prints the function
        // names and quits, to get the number of a process that has really ended.
        ended.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(ended.waitForStarted());
        // Must be read before waitForFinished(), as QProcess gives 0 once the process is over.
        const qint64 deadPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        // The first line of a lock file is the process number. With "1234\n…" the line break is at
        // index 4, so exactly those four digits are replaced and the rest stays.
        content.replace(0, content.indexOf('\n'), QByteArray::number(deadPid));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作G.tbl.lock"), content);
        messages->clear();
        // This time the editor opens without a word, and closing it removes the lock that was
        // taken over.
        QVERIFY(openG());
        QVERIFY(messages->shown().empty());
        QVERIFY(!QFile::exists(lockPath));
    }

    // A lock file that cannot be read (left empty or damaged by a power cut) is stale and
    // taken over unasked; one made on another computer is asked about, naming that computer
    // and the lock file, and taken over only on Yes.
    void locksThatCannotBeReadOrComeFromElsewhere_data() {
        QTest::addColumn<QByteArray>("content");
        // The value -1 says that no question may appear; otherwise the number is an answer, stored
        // as an int so that both fit in one column.
        QTest::addColumn<int>("answer"); // to the question, when there is one
        QTest::addColumn<bool>("opens");
        QTest::newRow("empty") << QByteArray() << -1 << true;
        QTest::newRow("damaged") << QByteArray("\xff\xfe\0garbage") << -1 << true;
        // Process number, program name and computer name, one per line. Number 4242 says nothing
        // about the processes running here, so whether the lock is still held cannot be found out
        // and the user has to decide.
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
            // Queued before the click, because the question comes up and needs its answer while
            // the click is still being handled.
            messages->queueAnswer(static_cast<kiki::MessageBox::Answer>(answer));
        }
        select(QStringLiteral(u"機器操作G.tbl"));
        bool lockedByUs = false;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            // The lock file now begins with this program's own number, so the old lock was
            // replaced and not merely ignored.
            lockedByUs = kiki::test::readFileBytes(lockPath).startsWith(
                QByteArray::number(QCoreApplication::applicationPid()));
            kiki::test::clickButton(e, "TyuusiButton");
        });
        kiki::test::clickButton(form.get(), "OpenButton");
        QCOMPARE(editor->ran(), opens);
        // An unreadable lock must be taken over in silence, so even one message is a failure.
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
            // After No the other computer's lock must be left byte for byte as it was.
            QCOMPARE(kiki::test::readFileBytes(lockPath), content);
        }
    }

    // G and h share one bitmap: while another program edits h, G does not open, and a bitmap
    // written by someone else while G is open is not overwritten by 保存 unasked.
    void aSharedBitmapIsLockedAndChecked() {
        writePanels();
        startUp();
        {
            // Only the bitmap is locked, not G's table. The lock is named after the file on disk,
            // grid.bmp, although G's table spells it Grid.BMP.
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
            // Opening needs both locks. When the bitmap's cannot be had, the table's must not stay
            // behind, or G would look as if it were being edited.
            QVERIFY(!QFile::exists(workFile(QStringLiteral(u"機器操作G.tbl.lock"))));
        }

        messages->clear();
        QByteArray theirs = kiki::test::gridBmp(3, 2, 40, 30);
        // One byte, ten from the end, is changed and the length stays the same, so comparing file
        // sizes would not notice the difference.
        theirs[theirs.size() - 10] = '\x55'; // a label another editor drew
        QByteArray afterNo;
        bool stayedOpen = false;
        bool bitmapLocked = false;
        select(QStringLiteral(u"機器操作G.tbl"));
        bool labelled = false;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            // Recorded while the editor is open and checked after it has closed, since the lock is
            // released by then.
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
            // The key brings up the text dialog, and the call returns when that has closed. Its
            // action therefore has to be in place beforehand, as with the editor itself.
            QTest::keyClick(e->PictureWidget(), Qt::Key_Menu);
            labelled = label->ran();
            // Written after the label was drawn, so the editor has a change to save at the moment
            // the file under it is no longer the one it read.
            kiki::test::writeWorkFile(QStringLiteral("grid.bmp"), theirs);
            messages->queueAnswer(kiki::MessageBox::Answer::No);
            kiki::test::clickButton(e, "SaveQuit");
            // Looked at between the two saves: the second one closes the editor, so later this
            // would say nothing about the No.
            stayedOpen = e->isVisible();
            afterNo = kiki::test::readFileBytes(workFile(QStringLiteral("grid.bmp")));
            // Answers are used up in the order queued. The second save asks twice, first about
            // overwriting and then about publishing.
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
        // One question answered No in the first save, and two in the second, make three.
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown[0].kind, kiki::MessageBox::Kind::Question);
        QVERIFY2(shown[0].text.contains(QStringLiteral(u"ビットマップファイル")) &&
                     shown[0].text.contains(QStringLiteral(u"書き換えられています")),
                 qPrintable(shown[0].text));
        // After Yes the other program's bitmap has been replaced.
        QVERIFY(kiki::test::readFileBytes(workFile(QStringLiteral("grid.bmp"))) != theirs);
        QVERIFY(!QFile::exists(workFile(QStringLiteral("grid.bmp.lock"))));
    }

    // A table file another program wrote while the panel was open is not overwritten by 保存
    // unasked; No leaves it and the editor open, Yes writes the panel.
    void aTableChangedMeanwhileIsAskedAbout() {
        writePanels();
        startUp();
        select(QStringLiteral(u"機器操作G.tbl"));
        // The same table with one more line end. It still describes the same panel but its bytes
        // differ, so the file counts as changed.
        const QByteArray theirs = tableNaming("Grid.BMP") + "\r\n";
        bool stayedOpen = false;
        QByteArray afterNo;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            // Nothing is edited in the panel here; 保存 has to ask even so, because of the file
            // alone.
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
        // The overwrite question twice, answered No and then Yes, followed by the one about
        // publishing.
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown[0].kind, kiki::MessageBox::Kind::Question);
        QVERIFY2(shown[0].text.contains(QStringLiteral(u"書き換えられています")),
                 qPrintable(shown[0].text));
        // Saying No settles nothing: the file still differs, so the next save puts the same
        // question again.
        QCOMPARE(shown[1].text, shown[0].text);
        const QByteArray written =
            kiki::test::readFileBytes(workFile(QStringLiteral(u"機器操作G.tbl")));
        // This is the check that proves the overwriting. The other program's version begins with
        // the same table, so the check after it would pass for either.
        QVERIFY(written != theirs);
        QVERIFY(written.startsWith(tableNaming("Grid.BMP"))); // the panel, in canonical form
    }

    // "開く": read, check, then the panel editor until it closes; any failure is shown and
    // no editor opens.
    void open() {
        QFETCH(QString, way);
        QFETCH(QString, panel);
        QFETCH(bool, removeFirst);
        QFETCH(QString, text);
        QFETCH(QString, caption);

        writePanels();
        startUp();
        select(panel);
        if (removeFirst) {
            // Deleted after the selection, so the row is still in the list and can be opened
            // although its file has gone.
            QVERIFY(QFile::remove(workFile(panel)));
        }
        // Stays an invalid size unless the editor opens, so it is compared only in the successful
        // case.
        QSize editorPicture;
        const auto editor = ModalAction::on<TPanelEditFm>([&](TPanelEditFm* e) {
            editorPicture = e->Picture().size();
            kiki::test::clickButton(e, "TyuusiButton");
        });
        if (way == QStringLiteral("double click")) {
            const QListWidgetItem* item = list()->findItems(panel, Qt::MatchExactly).front();
            // Item views receive mouse events on their viewport, and visualItemRect() is given in
            // viewport coordinates, so the click goes there and not to the list widget. The panel
            // has to be listed, because front() needs at least one match.
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {},
                               list()->visualItemRect(item).center());
        } else {
            kiki::test::clickButton(form.get(), "OpenButton");
        }
        // Either the editor runs or a message appears, never both.
        QCOMPARE(editor->ran(), text.isEmpty());
        if (text.isEmpty()) {
            QVERIFY(messages->shown().empty());
            QCOMPARE(editorPicture, QSize(120, 60));
        } else {
            // Comparing the whole list also makes sure that the failure is reported once and
            // nothing else is said.
            QCOMPARE(messages->texts(), std::vector<QString>{text});
            QCOMPARE(messages->shown()[0].caption, caption);
        }
        QVERIFY(form->isVisible());
    }
};

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included at the end of this same file; without it the program would not link.
KIKI_GUI_TEST_MAIN(PanelListTest)
#include "PanelListTest.moc"
