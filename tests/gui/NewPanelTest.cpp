// New-panel creation in the main window: the proposed bitmap name, every message in the
// order the steps meet it, the grid bitmap pixel for pixel and the initial table file.
#include "AtomicWrite.h"
#include "BmpFile.h"
#include "GuiTestSupport.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelTestSupport.h"
#include "PicturePreview.h"
#include "TableFixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtEndian>
#include <QtTest>
#include <functional>
#include <memory>

using kiki::MessageBox;
using kiki::test::ModalAction;

namespace {

QString work(const QString& name) {
    return QDir(kiki::test::workFolder()).filePath(name);
}

// Held as int because the answers travel through a QList<int> test column; steps() casts each one
// back to MessageBox::Answer before queueing it.
const int yes = int(MessageBox::Answer::Yes);
const int no = int(MessageBox::Answer::No);

// "caption|text"; a text ending in "…" is matched as a prefix.
bool matches(const kiki::ScriptedMessageBox::Shown& shown, const QString& expected) {
    // An expectation that starts with the bar, such as "|ＢＭＰファイルは…", gives an empty caption here,
    // so the message must have been shown with an empty caption too.
    const QString caption = expected.section(u'|', 0, 0);
    // Takes everything after the first bar, so a further bar would stay part of the text.
    QString text = expected.section(u'|', 1);
    if (shown.caption != caption) {
        return false;
    }
    // The ellipsis is a single QChar, so chopping one leaves the prefix. "警告|画像のサイズと合いません…"
    // accepts any text that starts with 画像のサイズと合いません, but the caption above still has to match in
    // full.
    if (text.endsWith(u'…')) {
        text.chop(1);
        return shown.text.startsWith(text);
    }
    return shown.text == text;
}

} // namespace

// Each test function calls startUp() itself instead of leaving it to init(), so that it can first
// put files into the work folder, arm write faults or queue answers. Qt Test runs init() and
// cleanup() around every data row, and a function named X_data supplies the rows for X.
class NewPanelTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    // Started on the new-panel tab, active, so that the focus moves as a user moves it.
    void startUp() {
        // The parameterless startUp() hides the base class's function of the same name, so the
        // call has to be qualified.
        PanelWindowTest::startUp(true);
        auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        // The children of a tab page that is not current are not visible. The isVisible() checks
        // on CanChange and the mouse clicks on the edits therefore depend on this page being in
        // front.
        tabs->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("TabSheet1")));
    }
    // findChild gives null for an unknown object name and the callers use the result unchecked, so
    // a control renamed in the form has to be renamed here as well.
    QLineEdit* edit(const char* name) {
        return form->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QLabel* label(const char* name) { return form->findChild<QLabel*>(QString::fromLatin1(name)); }
    kiki::app::PicturePreview* image() {
        return form->findChild<kiki::app::PicturePreview*>(QStringLiteral("Image"));
    }

    // Compares the whole sequence, so a missing, additional or reordered message fails. QVERIFY2
    // returns from this helper alone: the test is then marked as failed, but the calling function
    // carries on with its next line.
    void compareMessages(const QStringList& expected) {
        const auto& shown = messages->shown();
        QStringList got;
        for (const auto& s : shown) {
            got << s.caption + u'|' + s.text;
        }
        // The counts are compared first, which keeps the index into shown within range in the loop
        // below. On failure the full list received is printed in the "caption|text" form of the
        // expectations.
        QVERIFY2(int(shown.size()) == expected.size(), qPrintable(got.join(u'\n')));
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(matches(shown[size_t(i)], expected[i]), qPrintable(got.join(u'\n')));
        }
    }

private slots:
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // Every edit of the main window is named for the accessibility tree by its caption.
    void editsHaveCaptionLabels() {
        startUp();
        // Collected over all edits and compared at the end, so that one failing run lists every
        // unnamed edit and not just the first.
        QStringList unnamed;
        for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
            bool named = !e->accessibleName().isEmpty();
            for (QLabel* l : form->findChildren<QLabel*>()) {
                // A label counts only if the edit is its buddy and it has text. An edit without
                // such a label can still pass through an accessible name of its own.
                named = named || (l->buddy() == e && !l->text().isEmpty());
            }
            if (!named) {
                unnamed << e->objectName();
            }
        }
        QCOMPARE(unnamed, QStringList());
        // The loop accepts any label as a buddy, so these two checks pin that the captions belong
        // to the right edits.
        QCOMPARE(label("Label1")->buddy(), edit("FileName"));
        QCOMPARE(label("Label6")->buddy(), edit("ButtonHeight"));
    }

    // "before" and "after" are the contents of BmpFileName around the visit to the identifier,
    // "hint" is whether CanChange ends up visible, and "refused" is whether the warning comes and
    // the focus returns.
    void leavingTheIdentifier_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("refused");

        QTest::newRow("letter") << "a"
                                << "" << QStringLiteral(u"機器操作a.bmp") << true << false;
        QTest::newRow("digit") << "7"
                               << "" << QStringLiteral(u"機器操作7.bmp") << true << false;
        // Typed with Japanese input on: the letter or digit it is.
        QTest::newRow("full-width letter")
            << QStringLiteral(u"Ｃ") << "" << QStringLiteral(u"機器操作C.bmp") << true << false;
        QTest::newRow("full-width digit")
            << QStringLiteral(u"７") << "" << QStringLiteral(u"機器操作7.bmp") << true << false;
        // A sign gets no proposal but no message either at this point; it is refused when the
        // panel is to be created, as the row "identifier a sign" of steps_data shows.
        QTest::newRow("sign") << "#"
                              << ""
                              << "" << false << false;
        // A name that is already in the field is kept, and since nothing was proposed the hint
        // stays hidden.
        QTest::newRow("name already there") << "b"
                                            << "mine.bmp"
                                            << "mine.bmp" << false << false;
        QTest::newRow("nothing typed") << ""
                                       << ""
                                       << "" << false << true;
    }

    // Leaving the identifier proposes the bitmap name, with the red hint; leaving it empty
    // is refused and the focus goes back.
    void leavingTheIdentifier() {
        QFETCH(QString, typed);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, hint);
        QFETCH(bool, refused);

        startUp();
        // isHidden() asks for the label's own state, whereas the isVisible() used later also needs
        // the page and the window to be showing.
        QVERIFY(label("CanChange")->isHidden());
        edit("BmpFileName")->setText(before);
        QTest::mouseClick(edit("FileName"), Qt::LeftButton);
        // Checks the starting point: if the identifier had not received the focus, the next click
        // could not make it lose it, and the result would say nothing about leaving the field.
        QCOMPARE(QApplication::focusWidget(), edit("FileName"));
        kiki::test::typeText(edit("FileName"), typed);
        // Clicking another edit takes the focus away from the identifier. Where the focus finally
        // rests, here or back in FileName, tells acceptance from refusal.
        QTest::mouseClick(edit("YokoSuu"), Qt::LeftButton);

        QCOMPARE(edit("BmpFileName")->text(), after);
        QCOMPARE(label("CanChange")->isVisible(), hint);
        if (refused) {
            compareMessages({QStringLiteral(u"警告|識別子が未入力")});
            QCOMPARE(QApplication::focusWidget(), edit("FileName"));
        } else {
            compareMessages({});
            QCOMPARE(QApplication::focusWidget(), edit("YokoSuu"));
        }
    }

    // The name proposed for one identifier follows a changed identifier until the user
    // edits it; a name the user typed stays.
    void proposedNameFollowsTheIdentifier() {
        startUp();
        // Enters an identifier, leaves the field by a click and returns the bitmap name that
        // stands there afterwards.
        const auto leaveWith = [this](const QString& id) {
            kiki::test::typeInto(form.get(), "FileName", id);
            QTest::mouseClick(edit("YokoSuu"), Qt::LeftButton);
            return edit("BmpFileName")->text();
        };
        QCOMPARE(leaveWith(QStringLiteral("a")), QStringLiteral(u"機器操作a.bmp"));
        QCOMPARE(leaveWith(QStringLiteral("L")), QStringLiteral(u"機器操作L.bmp"));
        QVERIFY(label("CanChange")->isVisible());
        kiki::test::typeInto(form.get(), "BmpFileName", QStringLiteral("mine"));
        // Leaving with M proposes nothing because "mine" is the user's own. The last proposal
        // therefore remains the one for L, and that is the text typed back below before 7 is
        // tried.
        QCOMPARE(leaveWith(QStringLiteral("M")), QStringLiteral("mine"));
        // Typed back to the proposal, it is the program's again.
        kiki::test::typeInto(form.get(), "BmpFileName", QStringLiteral(u"機器操作L.bmp"));
        QCOMPARE(leaveWith(QStringLiteral("7")), QStringLiteral(u"機器操作7.bmp"));
        compareMessages({});
    }

    // Each row gives the six entries, the preparation, the answers to the questions and the
    // expected outcome. A successful creation clears the name field, so bitmapAfter is empty
    // there; a refused one leaves the name for correction.
    void steps_data() {
        QTest::addColumn<QStringList>("entries"); // identifier, bitmap, across, down, w, h
        // A key that steps() turns into files, a write fault or a removed folder. Empty means no
        // preparation, and a new key needs its own branch there, since an unknown one prepares
        // nothing.
        QTest::addColumn<QString>("setup");
        // One entry for each question (注意) in the order asked; the warnings and the notice with
        // the empty caption have none.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("bitmapAfter");
        QTest::addColumn<bool>("tableWritten"); // the table file is there afterwards
        QTest::addColumn<bool>("editorOpened");

        // The base case: 3 columns by 2 rows of 40 x 30 pixels, which makes a bitmap of 120 x 60.
        const QStringList ok{"A", "grid", "3", "2", "40", "30"};
        // Copies the base case and replaces one entry, counted as in the first column: 0 is the
        // identifier, 1 the bitmap name, 2 and 3 across and down, 4 and 5 width and height.
        const auto with = [&ok](int i, const QString& v) {
            QStringList e = ok;
            e[i] = v;
            return e;
        };
        // Pins the first line of the warning and leaves the second open, because that line differs
        // with the kind of wrong identifier.
        const QString bad = QStringLiteral(u"警告|ファイル識別子が不正です\n…");
        const QString size = QStringLiteral(u"警告|ボタンサイズが不正です");
        const QString confirm = QStringLiteral(u"注意|これで作成しても良いですか?");
        const QString exists = QStringLiteral(u"|ＢＭＰファイルはすでにあるので作りません");

        // The name stays "grid" without an extension, which shows that the identifier is refused
        // before the bitmap name is completed. The rows that fail at a later check expect
        // "grid.bmp".
        QTest::newRow("no identifier")
            << with(0, "") << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ファイル識別子が不正です\n"
                                          u"識別子（機器操作?.tbl の ?）を入れてください。")}
            << "grid" << false << false;
        QTest::newRow("identifier a sign")
            << with(0, "#") << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ファイル識別子が不正です\n「機器操作#.tbl」は作れ"
                                          u"ません。識別子は半角の英字か数字１文字です。")}
            << "grid" << false << false;
        QTest::newRow("identifier double-byte")
            << with(0, QStringLiteral(u"あ")) << "" << QList<int>{} << QStringList{bad} << "grid"
            << false << false;
        // A full-width letter is taken as its half-width one, so the file steps() looks for,
        // 機器操作A.tbl, is made.
        QTest::newRow("identifier full-width")
            << with(0, QStringLiteral(u"Ａ")) << "" << QList<int>{yes} << QStringList{confirm} << ""
            << true << true;
        // The identifier and the number of columns are both wrong here, and the single message
        // must be the one about the identifier.
        QTest::newRow("identifier before the numbers")
            << QStringList{"#", "grid", "0", "2", "40", "30"} << "" << QList<int>{}
            << QStringList{bad} << "grid" << false << false;
        // The warning names the file as the folder spells it, with a capital A, although "a" was
        // entered. tableWritten is true because the file was there beforehand, not because it was
        // made.
        QTest::newRow("panel A exists, a asked")
            << with(0, "a") << "tableA" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|すでにファイルがあります\n「機器操作A.tbl」")}
            << "grid" << true << false;
        // Zero and negative numbers are readable numbers and get the size warning; the range
        // warning is for text that is not a number, as in the rows after these.
        QTest::newRow("no columns") << with(2, "0") << "" << QList<int>{} << QStringList{size}
                                    << "grid.bmp" << false << false;
        QTest::newRow("negative height") << with(5, "-30") << "" << QList<int>{}
                                         << QStringList{size} << "grid.bmp" << false << false;
        QTest::newRow("no digits")
            << with(3, "abc") << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|縦の数は1～10000の数字で入力してください")}
            << "grid.bmp" << false << false;
        // The text has to be a number as a whole: the leading 3 is not accepted on its own.
        QTest::newRow("digits, then letters")
            << with(2, "3abc") << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|横の数は1～24の数字で入力してください")}
            << "grid.bmp" << false << false;
        QTest::newRow("width left empty")
            << with(4, "") << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ボタンの巾は1～32768の数字で入力してください")}
            << "grid.bmp" << false << false;
        // Typed with Japanese input on: the digits the fields show.
        QTest::newRow("full-width numbers")
            << QStringList{"A",
                           "grid",
                           QStringLiteral(u"３"),
                           QStringLiteral(u"２"),
                           QStringLiteral(u"４０"),
                           QStringLiteral(u" ３０")}
            << "" << QList<int>{yes} << QStringList{confirm} << "" << true << true;
        // With a valid width this setup would lead to the notice that the bitmap exists. The zero
        // width has to be reported first, and on its own.
        QTest::newRow("numbers before an existing bitmap")
            << with(4, "0") << "bitmapFits" << QList<int>{} << QStringList{size} << "grid.bmp"
            << false << false;
        QTest::newRow("25 columns") << with(2, "25") << "" << QList<int>{}
                                    << QStringList{QStringLiteral(u"警告|横の数は24までです。…")}
                                    << "grid.bmp" << false << false;
        // 24 x 417 makes 10008 cells, just over the limit of 10000, while 416 rows would give
        // 9984. The cells are 4 x 4 pixels so that the picture stays small and the cell count is
        // what is refused.
        QTest::newRow("too many cells")
            << QStringList{"A", "grid", "24", "417", "4", "4"} << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ボタンの数（横の数×縦の数）は10000個までです。")}
            << "grid.bmp" << false << false;
        QTest::newRow("picture too wide")
            << QStringList{"A", "grid", "1", "1", "40000", "1"} << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ビットマップが大きすぎます（40000×1ピクセル）。…")}
            << "grid.bmp" << false << false;
        // Both sides come to 20 x 500 = 10000 pixels and there are just 400 cells, so it is the
        // total of 100 million pixels that is too much.
        QTest::newRow("picture too large")
            << QStringList{"A", "grid", "20", "20", "500", "500"} << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ビットマップが大きすぎます…")} << "grid.bmp"
            << false << false;
        // 98 bytes with the extension that is added: 94 before it.
        QTest::newRow("name of 94 bytes before the extension")
            << with(1, QString(94, QChar(u'g'))) << "" << QList<int>{yes} << QStringList{confirm}
            << "" << true << true;
        // 95 bytes and the four of ".bmp" make 99, one more than the longest name allowed.
        QTest::newRow("name of 95 bytes before the extension")
            << with(1, QString(95, QChar(u'g'))) << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ビットマップファイル名が長すぎます。"
                                          u"「.bmp」の前が94バイト（全角47文字）までです。")}
            << QString(95, QChar(u'g')) + ".bmp" << false << false;
        // 48 double-byte characters are 96 bytes in code page 932, and 100 with the extension. The
        // limit counts bytes: by characters this name would be far below it.
        const QString longName = QString(48, QChar(u'あ'));
        QTest::newRow("name of 100 bytes")
            << with(1, longName) << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ビットマップファイル名が長すぎます。…")}
            << longName + ".bmp" << false << false;
        QTest::newRow("name with a folder")
            << with(1, "sub/x.bmp") << "" << QList<int>{}
            << QStringList{QStringLiteral(
                   u"警告|ビットマップファイル名「sub/x.bmp」は使えません。…")}
            << "sub/x.bmp" << false << false;
        QTest::newRow("name not in code page 932")
            << with(1, QStringLiteral(u"한.bmp")) << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ビットマップファイル名に、…")}
            << QStringLiteral(u"한.bmp") << false << false;
        // An existing bitmap that fits brings the notice instead of the question, so no answer is
        // queued and creation goes straight on to the table file.
        QTest::newRow("bitmap exists and fits")
            << ok << "bitmapFits" << QList<int>{} << QStringList{exists} << "" << true << true;
        // A panel that could never be opened is not made: nothing is written.
        QTest::newRow("bitmap exists, other size")
            << ok << "bitmapOther" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|画像のサイズと合いません\n"
                                          u"「grid.bmp」は120×40ピクセルですが、"
                                          u"升目は120×60ピクセルです。")}
            << "grid.bmp" << false << false;
        QTest::newRow("bitmap exists, unreadable")
            << ok << "bitmapBroken" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ＢＭＰファイルが読めません…")} << "grid.bmp"
            << false << false;
        // Found as the table reader finds it; the new panel names it as the folder spells it.
        QTest::newRow("bitmap exists in another letter case")
            << ok << "bitmapOtherCase" << QList<int>{} << QStringList{exists} << "" << true << true;
        // Even when the size is refused, the name field has already changed from grid.bmp to the
        // spelling found in the folder.
        QTest::newRow("bitmap in another letter case, other size")
            << ok << "bitmapOtherCaseSize" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|画像のサイズと合いません…")} << "GRID.bmp" << false
            << false;
        const QString shared = QStringLiteral(u"注意|ビットマップファイル「grid.bmp」は"
                                              u"機器操作B.tblでも使われています。…");
        // The notice comes first and takes no answer; the "no" belongs to the question about panel
        // B, and it leaves the folder as it was.
        QTest::newRow("bitmap of another panel, not taken")
            << ok << "bitmapShared" << QList<int>{no} << QStringList{exists, shared} << "grid.bmp"
            << false << false;
        QTest::newRow("bitmap of another panel, taken")
            << ok << "bitmapShared" << QList<int>{yes} << QStringList{exists, shared} << "" << true
            << true;
        // The capital extension shows that letter case does not matter when table file names are
        // refused.
        QTest::newRow("bitmap named as a table file")
            << with(1, "other.TBL") << "" << QList<int>{}
            << QStringList{QStringLiteral(u"警告|ビットマップファイル名「other.TBL」は使えません。"
                                          u"テーブルファイル（.tbl）の名前です。")}
            << "other.TBL" << false << false;
        QTest::newRow("bitmap named as its own table file")
            << with(1, QStringLiteral(u"機器操作A.tbl")) << "" << QList<int>{}
            << QStringList{QStringLiteral(
                   u"警告|ビットマップファイル名「機器操作A.tbl」は使えません。…")}
            << QStringLiteral(u"機器操作A.tbl") << false << false;
        // The folder is deleted after the window has started. Creation must still succeed, which
        // means that the folder is made again on the way.
        QTest::newRow("work folder removed meanwhile")
            << ok << "noWorkFolder" << QList<int>{yes} << QStringList{confirm} << "" << true
            << true;
        QTest::newRow("not confirmed")
            << ok << "" << QList<int>{no} << QStringList{confirm} << "grid.bmp" << false << false;
        QTest::newRow("bitmap cannot be saved")
            << ok << "bitmapFault" << QList<int>{yes}
            << QStringList{confirm, QStringLiteral(u"警告|ＢＭＰファイルが作れません")}
            << "grid.bmp" << false << false;
        // %WORK% stands for the folder in the message. Qt Test calls the data function before
        // init(), so steps() puts the real path in when the row runs.
        QTest::newRow("table file cannot be written")
            << ok << "tableFault" << QList<int>{yes}
            << QStringList{confirm,
                           QStringLiteral(u"警告|テーブルファイル「%WORK%/機器操作A.tbl」を"
                                          u"書き込めませんでした。…")}
            << "grid.bmp" << false << false;
        QTest::newRow("created") << ok << "" << QList<int>{yes} << QStringList{confirm} << ""
                                 << true << true;
    }

    // "作成" checks in this order: identifier, existing panel, bitmap name, numbers, existing
    // bitmap; then draws, asks, saves the bitmap, writes the table file and opens the panel.
    void steps() {
        QFETCH(QStringList, entries);
        QFETCH(QString, setup);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, shown);
        QFETCH(QString, bitmapAfter);
        QFETCH(bool, tableWritten);
        QFETCH(bool, editorOpened);

        const QString table = work(QStringLiteral(u"機器操作A.tbl"));
        const QString bitmap = work(QStringLiteral("grid.bmp"));
        // The files are laid down before the window starts, so it meets them as files from an
        // earlier session.
        if (setup == QLatin1String("tableA")) {
            kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"), "panel A");
        } else if (setup == QLatin1String("bitmapFits")) {
            kiki::test::writeWorkFile(QStringLiteral("grid.bmp"),
                                      kiki::test::gridBmp(3, 2, 40, 30));
        } else if (setup == QLatin1String("bitmapOther")) {
            kiki::test::writeWorkFile(QStringLiteral("grid.bmp"),
                                      kiki::test::gridBmp(3, 2, 40, 20));
        } else if (setup == QLatin1String("bitmapBroken")) {
            kiki::test::writeWorkFile(QStringLiteral("grid.bmp"), QByteArray("BM garbage"));
        } else if (setup == QLatin1String("bitmapOtherCase")) {
            kiki::test::writeWorkFile(QStringLiteral("GRID.bmp"),
                                      kiki::test::gridBmp(3, 2, 40, 30));
        } else if (setup == QLatin1String("bitmapOtherCaseSize")) {
            kiki::test::writeWorkFile(QStringLiteral("GRID.bmp"),
                                      kiki::test::gridBmp(3, 2, 40, 20));
        } else if (setup == QLatin1String("bitmapShared")) {
            kiki::test::writeWorkFile(QStringLiteral("grid.bmp"),
                                      kiki::test::gridBmp(3, 2, 40, 30));
            // Panel B spells the bitmap "Grid.bmp" while the file is grid.bmp, so the question
            // about sharing is expected only if names are compared without regard to letter case.
            kiki::test::writeWorkFile(
                QStringLiteral(u"機器操作B.tbl"),
                QByteArray::fromStdString(kiki::test::crlf(
                    {"Grid.bmp", "40,30,3,2", std::string(12, ' '), std::string(12, ' '), "",
                     kiki::test::sj("<バッファローリモコンデータ>"), "<END>"})));
        } else if (setup == QLatin1String("bitmapFault")) {
            // The first argument tells the two fault rows apart: with 0 the bitmap cannot be
            // saved, with 1 the bitmap's save goes through and the table file's fails.
            kiki::panel::injectWriteFault(0, 10);
        } else if (setup == QLatin1String("tableFault")) {
            kiki::panel::injectWriteFault(1, 10);
        }
        const QByteArray bitmapBefore = kiki::test::readFileBytes(bitmap);
        for (const int a : answers) {
            messages->queueAnswer(MessageBox::Answer(a));
        }

        startUp();
        // Has to come after startUp(), since the row is about a folder that vanishes while the
        // window is open, and before the listing below, which is then empty.
        if (setup == QLatin1String("noWorkFolder")) {
            QVERIFY(QDir(kiki::test::workFolder()).removeRecursively());
        }
        // Taken after the preparation and the start, so that whatever differs afterwards was left
        // by pressing the button.
        const QStringList filesBefore =
            QDir(kiki::test::workFolder()).entryList(QDir::Files, QDir::Name);
        // In the order of the entries column, because the loop below pairs the two by index.
        const char* names[] = {"FileName", "BmpFileName", "YokoSuu",
                               "TateSuu",  "ButtonWidth", "ButtonHeight"};
        for (int i = 0; i < 6; ++i) {
            edit(names[i])->setText(entries[i]);
        }
        // Has to be in place before the click, because the editor opens while the click is still
        // being handled. Pressing TyuusiButton there ends it, and ran() tells later whether it
        // came up at all.
        const auto editor = ModalAction::on<TPanelEditFm>(
            [](TPanelEditFm* e) { kiki::test::clickButton(e, "TyuusiButton"); });
        kiki::test::clickButton(form.get(), "OK_Button");

        // QFETCH made a local copy of the column, so replacing the placeholder does not touch the
        // row's data.
        shown.replaceInStrings(QStringLiteral("%WORK%"), kiki::test::workFolder());
        compareMessages(shown);
        QCOMPARE(edit("BmpFileName")->text(), bitmapAfter);
        QCOMPARE(QFile::exists(table), tableWritten);
        QCOMPARE(editor->ran(), editorOpened);
        // That the file exists would also hold if it had been overwritten, so its content is
        // compared as well.
        if (setup == QLatin1String("tableA")) {
            QCOMPARE(kiki::test::readFileBytes(table), QByteArray("panel A"));
        }
        // bitmapFault shares the prefix but lays down no bitmap; it is a write fault and is
        // checked further below.
        if (setup.startsWith(QLatin1String("bitmap")) && setup != QLatin1String("bitmapFault")) {
            QCOMPARE(kiki::test::readFileBytes(bitmap), bitmapBefore); // used as it is
        }
        // Comparing the whole listing also catches leftovers under names the test does not know,
        // such as a temporary file or a bitmap without its table.
        if (!tableWritten) {
            // A refused creation writes nothing at all.
            QCOMPARE(QDir(kiki::test::workFolder()).entryList(QDir::Files, QDir::Name),
                     filesBefore);
        }
        // The name filters of QDir ignore letter case by default, so a second file called grid.bmp
        // would be listed too. A single entry shows that the existing file was used.
        if (setup == QLatin1String("bitmapOtherCase")) {
            QCOMPARE(QDir(kiki::test::workFolder()).entryList({QStringLiteral("*.bmp")}),
                     QStringList{QStringLiteral("GRID.bmp")});
            QVERIFY(kiki::test::readFileBytes(table).startsWith("GRID.bmp\r\n"));
        }
        if (setup == QLatin1String("tableFault") || setup == QLatin1String("bitmapFault")) {
            QVERIFY(!QFile::exists(bitmap)); // made with its table file or not at all
        }
        // Selects the row "not confirmed"; the shared-bitmap row also answers no but has a setup.
        // The grid is drawn before the question, so the preview still holds 3 x 40 by 2 x 30
        // pixels after the refusal.
        if (answers == QList<int>{no} && setup.isEmpty()) {
            QVERIFY(!QFile::exists(bitmap));
            QCOMPARE(image()->picture().size(), QSize(120, 60));
        }
        // Once the panel has been opened (or has failed to), the entries start afresh.
        const bool reachedOpen = tableWritten && setup != QLatin1String("tableA");
        // The identifier is empty for one of two reasons: it was cleared after the panel opened,
        // or the row entered none. The row with an existing table A opens nothing, so its entry
        // has to stay.
        QCOMPARE(edit("FileName")->text().isEmpty(), reachedOpen || entries[0].isEmpty());
        if (reachedOpen) {
            QVERIFY(label("CanChange")->isHidden());
        }
    }

    // The rows pin when ".bmp" is added: an extension of three letters is kept whatever it is,
    // while a shorter one such as ".c" counts as part of the name.
    void bitmapNameRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no extension") << "grid"
                                      << "grid.bmp";
        QTest::newRow("short extension") << "ab.c"
                                         << "ab.c.bmp";
        QTest::newRow("other extension") << "grid.png"
                                         << "grid.png";
        // The empty name becomes plain ".bmp" because the test sets the identifier without ever
        // leaving the field, so no name is proposed.
        QTest::newRow("empty") << ""
                               << ".bmp";
        QTest::newRow("three bytes") << "a.b"
                                     << "a.b.bmp";
        // In code page 932 the second byte of 表 is the code of the backslash. A check made byte by
        // byte could take it for a folder separator, and the name has to come through unchanged.
        QTest::newRow("double-byte name") << QStringLiteral(u"表.bmp") << QStringLiteral(u"表.bmp");
    }

    // The name is lengthened before the numbers are looked at (the first of them is empty).
    void bitmapNameRule() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        startUp();
        edit("FileName")->setText(QStringLiteral("A"));
        edit("BmpFileName")->setText(typed);
        kiki::test::clickButton(form.get(), "OK_Button");
        QCOMPARE(edit("BmpFileName")->text(), shown);
        // The single message about the first number shows both that the name was accepted and that
        // the checks went on to the numbers.
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"横の数は1～24の数字で入力してください")});
    }

    // "typed" is the text as entered and "grid" the numbers it has to be read as, so the test does
    // no parsing of its own.
    void gridBitmap_data() {
        QTest::addColumn<QStringList>("typed"); // bitmap name, across, down, width, height
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<int>>("grid"); // columns, rows, width, height

        QTest::newRow("one button of one pixel")
            << QStringList{"one", "1", "1", "1", "1"} << "one.bmp" << QList<int>{1, 1, 1, 1};
        // With a width of 1 every pixel is at once the left and the right edge of its cell, so the
        // whole button is black.
        QTest::newRow("one-pixel-wide button")
            << QStringList{"col", "1", "1", "1", "7"} << "col.bmp" << QList<int>{1, 1, 1, 7};
        // No bitmap name is typed; the file gets the name proposed on leaving the identifier.
        QTest::newRow("3 x 2 of 40 x 30")
            << QStringList{QString(), "3", "2", "40", "30"} << QStringLiteral(u"機器操作A.bmp")
            << QList<int>{3, 2, 40, 30};
        QTest::newRow("2 x 2 of 2 x 2, all frame")
            << QStringList{"tiny", "2", "2", "2", "2"} << "tiny.bmp" << QList<int>{2, 2, 2, 2};
        // Blanks on either side, the ideographic space U+3000 and a plus sign are all accepted
        // around the digits, which gives 2, 3, 5 and 4.
        QTest::newRow("full-width and blanks around")
            << QStringList{"wide", QStringLiteral(u"２"), " 3", QStringLiteral(u"５\u3000"), "+4"}
            << "wide.bmp" << QList<int>{2, 3, 5, 4};
        // 24 is the largest number of columns allowed. In a 3 x 3 cell just the middle pixel is
        // white.
        QTest::newRow("png name, BMP data") << QStringList{"grid.png", "24", "1", "3", "3"}
                                            << "grid.png" << QList<int>{24, 1, 3, 3};
    }

    // Created through the tab as a user does it: the saved bitmap is a 24-bit uncompressed
    // BMP whose pixels are white with a black frame on the inner edge of every cell; the
    // table file holds blank cells; the editor opens on the new panel.
    void gridBitmap() {
        QFETCH(QStringList, typed);
        QFETCH(QString, file);
        QFETCH(QList<int>, grid);
        const int columns = grid[0], rows = grid[1], width = grid[2], height = grid[3];

        startUp();
        // The grid as the question about it shows it.
        struct Watching : kiki::ScriptedMessageBox {
            // Called on every message without a check, and an empty std::function throws, so it
            // has to be set before the first message can appear.
            std::function<void()> onShow;
            MessageBox::Answer show(QWidget* parent, MessageBox::Kind kind, const QString& caption,
                                    const QString& text) override {
                // Runs before the scripted answer is given, so it sees the main window in the
                // state in which the user would be asked.
                onShow();
                return ScriptedMessageBox::show(parent, kind, caption, text);
            }
        };
        // Destroys the previous box before the new one is built. The assignment further down would
        // release it only afterwards, and two scripted boxes would exist for a while.
        messages.reset();
        auto watching = std::make_unique<Watching>();
        QImage asked;
        QString askedText;
        // The captures refer to locals of this function, so the box may show messages only while
        // the function runs.
        watching->onShow = [&] {
            asked = image()->picture();
            askedText = image()->text();
        };
        messages = std::move(watching);
        messages->queueAnswer(MessageBox::Answer::Yes);
        QImage inEditor;
        // The entries go in the order identifier, bitmap name, across, down, width, height. The
        // picture is copied out inside the callback, because the editor is gone once the call
        // returns.
        kiki::test::createPanelThroughTab(
            *form, {QStringLiteral("A"), typed[0], typed[1], typed[2], typed[3], typed[4]},
            [&](TPanelEditFm* e) {
                inEditor = e->Picture();
                kiki::test::clickButton(e, "TyuusiButton");
            });
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"これで作成しても良いですか?")});

        const QByteArray bmp = kiki::test::readFileBytes(work(file));
        QVERIFY(bmp.startsWith("BM"));
        // Offset 28 is the 14-byte file header plus 14 bytes into the info header, where BMP keeps
        // the bits per pixel; the compression follows at 30. Both are little-endian, hence the
        // conversion.
        QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(24)); // bits a pixel
        QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 30), quint32(0));  // BI_RGB
        const QImage saved = kiki::panel::readBmpFile(work(file));
        QCOMPARE(saved.size(), QSize(columns * width, rows * height));
        for (int y = 0; y < saved.height(); ++y) {
            for (int x = 0; x < saved.width(); ++x) {
                // The remainder gives the position inside the cell. With a width of 40, x = 39 is
                // the right edge of the first cell and x = 40 gives 0, the left edge of the
                // second, so neighbouring cells share a line two pixels thick.
                const int cx = x % width, cy = y % height;
                const bool frame = cx == 0 || cx == width - 1 || cy == 0 || cy == height - 1;
                QCOMPARE(saved.pixel(x, y), frame ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        }
        // Images of different formats do not compare equal, so the saved one is converted. The
        // editor's picture is taken as it is, which also pins its format as RGB32.
        QCOMPARE(inEditor, saved.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(asked.convertToFormat(QImage::Format_RGB32),
                 saved.convertToFormat(QImage::Format_RGB32));
        // The caption of the preview is the size of the whole picture, for example "120 × 60" for
        // 3 x 2 buttons of 40 x 30.
        QCOMPARE(askedText, QStringLiteral(u"%1 × %2").arg(saved.width()).arg(saved.height()));

        // The second line of the table file has the button size before the counts, "40,30,3,2" for
        // the base case, whereas the fields on the tab are typed with the counts first.
        std::string expected = kiki::test::sj(file.toUtf8().constData()) + "\r\n" +
                               QStringLiteral("%1,%2,%3,%4\r\n")
                                   .arg(width)
                                   .arg(height)
                                   .arg(columns)
                                   .arg(rows)
                                   .toStdString();
        // One line for each row of buttons with four blanks for each column, so three columns give
        // twelve blanks.
        for (int r = 0; r < rows; ++r) {
            expected += std::string(size_t(columns) * 4, ' ') + "\r\n";
        }
        // An empty line parts the cells from the remote-control section, which has no entries in a
        // new panel.
        expected += "\r\n" + kiki::test::sj("<バッファローリモコンデータ>") + "\r\n<END>\r\n";
        QCOMPARE(kiki::test::readFileBytes(work(QStringLiteral(u"機器操作A.tbl"))).toStdString(),
                 expected);
        // Once the editor has closed, the entries are for the next panel: the grid and the
        // names go, the numbers stay.
        QVERIFY(edit("FileName")->text().isEmpty());
        QVERIFY(edit("BmpFileName")->text().isEmpty());
        QVERIFY(label("CanChange")->isHidden());
        QVERIFY(image()->picture().isNull());
        QVERIFY(image()->text().isEmpty());
        // The numbers stay exactly as typed, full-width digits, blanks and plus sign included, and
        // are not rewritten as the values read from them. The outer parentheses keep the macro
        // from splitting its argument at the commas in the braces.
        QCOMPARE((QStringList{edit("YokoSuu")->text(), edit("TateSuu")->text(),
                              edit("ButtonWidth")->text(), edit("ButtonHeight")->text()}),
                 typed.mid(1));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the definition, for the test to link.
KIKI_GUI_TEST_MAIN(NewPanelTest)
#include "NewPanelTest.moc"
