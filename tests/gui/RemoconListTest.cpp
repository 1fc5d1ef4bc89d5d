// The learned-code list and its rows inside the command editor: adding up to ten rows,
// deleting (by a row's own button, too), learning a row again, the row's test send and
// scrolling.
#include "CButtonInfo.h"
#include "EditCommandForm.h"
#include "EditorTestSupport.h"
#include "RemoconBaseFrame.h"
#include "RemoconFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <memory>

using kiki::MessageBox;
using kiki::panel::CButtonInfo;
using kiki::test::codeText;

// Drives the learned-code list through the open command editor, mostly by real button clicks, and
// compares it with short text pictures of the rows. QtTest runs each private slot between init and
// cleanup, once per data row where a _data slot exists. A test opens the editor with openWithRows,
// queues the answers for the boxes it expects, acts, and then reads the list back through rows().
// The tests that send or learn also start a simulator and compare the bytes it received. The
// fixture's form, messages and home are shared by all the helpers.
class RemoconListTest : public QObject, kiki::test::EditorFixture {
    Q_OBJECT

private:
    // A member, so it outlives openWithRows and is still there while the editor is open on it.
    CButtonInfo cell;

    // The editor on a learned-remote cell with one row per memo.
    TRemoconBaseFr* openWithRows(const QStringList& memos) {
        // One test object serves every slot and data row, and AddLine appends; without this reset
        // the lines of an earlier test would show up as extra rows.
        cell = CButtonInfo();
        cell.SetCode({'0', '0', ' ', ' '}, 0);
        for (int i = 0; i < memos.size(); ++i) {
            // A line is the memo, a tab and the code. The code's seed is the row's index, so a row
            // can be recognised after others have moved: memos a, b give seeds 0 and 1.
            cell.AddLine(memos[i].toStdString() + '\t' + codeText(i));
        }
        openEditor(cell);
        // The list belongs to the form, so callers use the pointer only while the editor exists
        // and never delete it.
        return form->findChild<TRemoconBaseFr*>(QStringLiteral("RemoconBaseFrame"));
    }

    // Reads the edit field itself, so the comparisons see what the user sees, not the line stored
    // in the cell.
    static QString memoOf(TRemoconFr* row) {
        return row->findChild<QLineEdit*>(QStringLiteral("MemoEdit"))->text();
    }
    // The click is handled before this returns, including any box or wait the handler runs.
    // Answers must therefore be queued before the call, and anything that is to happen during a
    // send needs a timer.
    static void press(TRemoconFr* row, const char* button) {
        QTest::mouseClick(row->findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }
    // Each row's memo and code seed, in list order, and where it stands.
    static QStringList rows(TRemoconBaseFr* list) {
        // A row becomes for example "b 01 y=42": memo, the first two characters of the code, which
        // are its seed in hexadecimal, and the top edge. An empty memo leaves a leading space, as
        // in " 09 y=0".
        QStringList out;
        for (int i = 0; i < list->RowCount(); ++i) {
            TRemoconFr* r = list->RowAt(i);
            out << QStringLiteral("%1 %2 y=%3")
                       .arg(memoOf(r))
                       .arg(QString::fromStdString(r->CodeText().substr(0, 2)))
                       .arg(r->y());
        }
        return out;
    }
    // Tells whether the box can be used, not whether it is checked.
    bool enabled(const char* box) {
        return form->findChild<QCheckBox*>(QString::fromLatin1(box))->isEnabled();
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // As many rows as a cell holds codes.
    void nineRowsAtMost() {
        // No memos means no lines in the cell, so the list starts empty and row i is the i-th one
        // added here.
        TRemoconBaseFr* list = openWithRows({});
        for (int i = 0; i < 9; ++i) {
            TRemoconFr* row = list->AddRow(codeText(i));
            QVERIFY(row != nullptr);
            QCOMPARE(row->CodeText(), codeText(i));
            // AddRow is given only a code, so the memo starts out empty.
            QCOMPARE(memoOf(row), QString());
            // Rows are 42 pixels high and stand without gaps: row 0 at 0, row 8 at 336.
            QCOMPARE(row->pos(), QPoint(0, 42 * i));
        }
        // The tenth row is refused with a null pointer, and the nine before it stay as they were.
        // Callers of AddRow have to expect null.
        QCOMPARE(list->AddRow(codeText(9)), nullptr);
        QCOMPARE(list->RowCount(), 9);
        QCOMPARE(list->RowAt(8)->CodeText(), codeText(8));
    }

    // "deleted" is the index of the row whose button is pressed and "left" is the list afterwards
    // in the form rows() gives. "nextEnabled" is true only where two or more rows remain, since
    // waiting between sends needs a second code.
    void deleteByTheRowsButton_data() {
        QTest::addColumn<QStringList>("memos");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("nextEnabled");
        // The rows below close up but keep their codes: c keeps seed 02 while it moves from y=84
        // to y=42.
        QTest::newRow("first of three") << QStringList{"a", "b", "c"} << 0 << true
                                        << QStringList{"b 01 y=0", "c 02 y=42"} << true;
        QTest::newRow("middle of three") << QStringList{"a", "b", "c"} << 1 << true
                                         << QStringList{"a 00 y=0", "c 02 y=42"} << true;
        QTest::newRow("answered no")
            << QStringList{"a", "b"} << 1 << false << QStringList{"a 00 y=0", "b 01 y=42"} << true;
        QTest::newRow("the only row") << QStringList{"a"} << 0 << true << QStringList{} << false;
        QTest::newRow("second of two")
            << QStringList{"a", "b"} << 1 << true << QStringList{"a 00 y=0"} << false;
    }

    // The row leaves the list at once, and is destroyed once its click has been handled;
    // the editor's option boxes follow.
    void deleteByTheRowsButton() {
        QFETCH(QStringList, memos);
        QFETCH(int, deleted);
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        QFETCH(bool, nextEnabled);
        TRemoconBaseFr* list = openWithRows(memos);
        // A QPointer turns null when the row is destroyed, which lets the end of the test tell a
        // row that is merely out of the list from one that is gone.
        QPointer<TRemoconFr> row = list->RowAt(deleted);
        // Queued first, because the question is asked and answered inside the click.
        messages->queueAnswer(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        press(row, "DelButton");
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"このデータを削除しても良いですか？")});
        QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"注意"));
        QCOMPARE(rows(list), left);
        QCOMPARE(enabled("NextButton"), nextEnabled);
        // With no code left there is nothing to repeat or hold down either, so these two boxes go
        // disabled along with the other.
        if (list->RowCount() == 0) {
            QVERIFY(!enabled("Repeat") && !enabled("StillStop"));
        }
        // Destroyed only after the click handler has returned to the event loop.
        QVERIFY(!row.isNull());
        // After a yes the row is hidden at once although the object still exists; after a no it
        // stays visible.
        QCOMPARE(row->isVisible(), !yes);
        // Deferred deletions have to be delivered explicitly here, as the test function does not
        // return to an event loop before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(row.isNull(), yes);
    }

    // Requests that name no row of this list are ignored: a row of another list, null, an index
    // equal to the row count and a negative one. Neither list may change.
    void deleteRowAndClearRowsLeaveOthersAlone() {
        TRemoconBaseFr* list = openWithRows({"a", "b"});
        TRemoconBaseFr other;
        TRemoconFr* stranger = other.AddRow(codeText(9));
        list->DeleteRow(stranger);
        list->DeleteRow(nullptr);
        // With two rows the valid indices are 0 and 1, so 2 is the first one past the end.
        list->DeleteRowAt(2);
        list->DeleteRowAt(-1);
        QCOMPARE(rows(list), (QStringList{"a 00 y=0", "b 01 y=42"}));
        QCOMPARE(other.RowCount(), 1);

        list->ClearRows();
        QCOMPARE(list->RowCount(), 0);
        // Clearing an empty list is allowed and changes nothing.
        list->ClearRows();
        QCOMPARE(list->RowCount(), 0);
        // The next row starts at the top again, so no position is left over from the cleared rows.
        QCOMPARE(list->AddRow(codeText(5))->pos(), QPoint(0, 0));
    }

    // More rows than fit scroll; every row stays reachable, and rows added or deleted while
    // the list is scrolled stand in their places.
    void scrolling() {
        TRemoconBaseFr* list = openWithRows({"0", "1", "2", "3", "4", "5", "6", "7"});
        QVERIFY(list->verticalScrollBar()->isVisible());
        // Scrolled to the end before rows change, so that a scroll offset wrongly mixed into a
        // row's position would show up below.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        list->AddRow(codeText(8));
        // Eight rows plus one less one makes eight again; the row just added ends up at index 7,
        // y=294.
        list->DeleteRowAt(0);
        for (int i = 0; i < list->RowCount(); ++i) {
            // Positions are relative to the scrolled content, so they stay multiples of 42
            // wherever the scroll bar stands.
            QCOMPARE(list->RowAt(i)->pos(), QPoint(0, 42 * i));
            list->ensureWidgetVisible(list->RowAt(i), 0, 0);
            // Translated into viewport coordinates, which do include the scroll offset; the row
            // must then lie wholly inside the visible area.
            const QRect shown(list->RowAt(i)->mapTo(list->viewport(), QPoint(0, 0)),
                              list->RowAt(i)->size());
            QVERIFY(list->viewport()->rect().contains(shown));
        }
        // The content is exactly as high as its rows, 336 pixels, so scrolling neither stops short
        // nor runs into empty space.
        QCOMPARE(list->widget()->height(), 8 * 42);
    }

    // "全削除" empties the list without leaving a scroll bar over nothing.
    void deleteAllLeavesNoScrollBar() {
        TRemoconBaseFr* list = openWithRows({"0", "1", "2", "3", "4", "5", "6", "7"});
        // Keeps processing events until the bar shows, as it may appear only once the layout has
        // settled.
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        messages->queueAnswer(MessageBox::Answer::Yes);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("AllDelete")),
                          Qt::LeftButton);
        QCOMPARE(list->RowCount(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Lets pending layout work run after the rows are destroyed, before the scroll bar is
        // looked at.
        QCoreApplication::processEvents();
        QVERIFY(!list->verticalScrollBar()->isVisible());
        QCOMPARE(list->widget()->height(), 0);
        QCOMPARE(list->AddRow(codeText(1))->pos(), QPoint(0, 0));
        QCOMPARE(list->widget()->height(), 42);
    }

    // "action" is a small script: a verb, then row indices or "all", with "add" for a row added
    // afterwards. Row 1 is the one sending. The communication error comes last in "shown" because
    // questions raised by clicks appear during the wait, and the send reports its failure only
    // when the wait ends.
    void clicksWhileARowSends_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("shown");
        const QString commError = QStringLiteral(u"通信エラー");
        const QString deleteOne = QStringLiteral(u"このデータを削除しても良いですか？");
        const QString deleteAll = QStringLiteral(u"これら全てのデータを削除しても良いですか？");
        const QStringList all{"a 00 y=0", "b 01 y=42", "c 02 y=84"};
        QTest::newRow("削除 of the sending row")
            << "delete 1" << QStringList{"a 00 y=0", "c 02 y=42"}
            << QStringList{deleteOne, commError};
        QTest::newRow("削除 of another row") << "delete 0" << QStringList{"b 01 y=0", "c 02 y=42"}
                                             << QStringList{deleteOne, commError};
        QTest::newRow("削除 of two rows, the sending one too")
            << "delete 2 1" << QStringList{"a 00 y=0"}
            << QStringList{deleteOne, deleteOne, commError};
        QTest::newRow("全削除") << "delete all" << QStringList{}
                                << QStringList{deleteAll, commError};
        QTest::newRow("全削除, then a new code")
            << "delete all add" << QStringList{" 09 y=0"} << QStringList{deleteAll, commError};
        QTest::newRow("再学習 of another row") << "learn 0" << all << QStringList{commError};
        QTest::newRow("再学習 of the sending row") << "learn 1" << all << QStringList{commError};
        QTest::newRow("テスト of another row") << "test 2" << all << QStringList{commError};
        QTest::newRow("テスト of the sending row") << "test 1" << all << QStringList{commError};
        QTest::newRow("the editor's テスト") << "editor test" << all << QStringList{commError};
        QTest::newRow("リモコン学習追加") << "editor learn" << all << QStringList{commError};
    }

    // While a row's send waits, clicks still arrive. A test or a learn of this window is
    // ignored (the port is busy and the wait is the send's); deleting rows, the sending
    // one too, works and leaves nothing dangling (run under AddressSanitizer too).
    void clicksWhileARowSends() {
        QFETCH(QString, action);
        QFETCH(QStringList, left);
        QFETCH(QStringList, shown);
        // A silent unit takes the first byte and never answers, so the send waits long enough for
        // the timer's clicks and then fails.
        kiki::test::SimProcess sim({"--mode", "silent", "--learn-delay", "100"});
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        TRemoconBaseFr* list = openWithRows({"a", "b", "c"});
        const QPointer<TRemoconFr> sending = list->RowAt(1);
        // Two answers cover the case that asks most, "delete 2 1", with one question per row.
        messages->queueAnswer(MessageBox::Answer::Yes);
        messages->queueAnswer(MessageBox::Answer::Yes);
        bool acted = false;
        // Fires inside the wait of the click() below, which blocks until the send is over; the
        // locals captured by reference are therefore still alive.
        QTimer::singleShot(200, form.get(), [&] {
            acted = true;
            const QStringList words = action.split(u' ');
            if (words[0] == "delete" && words[1] == "all") {
                QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("AllDelete")),
                                  Qt::LeftButton);
                // The new row arrives while the send of a deleted row is still waiting, and must
                // take the top place.
                if (action.endsWith(QStringLiteral("add"))) {
                    list->AddRow(codeText(9));
                }
            } else if (words[0] == "delete") {
                // The rows are looked up before the first click, so the numbers in the action mean
                // places in the list as it was, whatever the deletions move.
                std::vector<QPointer<TRemoconFr>> rowsToDelete;
                for (qsizetype i = 1; i < words.size(); ++i) {
                    rowsToDelete.emplace_back(list->RowAt(words[i].toInt()));
                }
                for (const auto& row : rowsToDelete) {
                    press(row, "DelButton");
                }
            } else if (words[0] == "learn") {
                press(list->RowAt(words[1].toInt()), "Gakusyuu");
            } else if (words[0] == "test") {
                press(list->RowAt(words[1].toInt()), "TestButton");
            } else if (action == "editor test") {
                // A test run inside the wait would ask between its codes.
                form->findChild<QCheckBox*>(QStringLiteral("NextButton"))->setChecked(true);
                QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("TestRemocon")),
                                  Qt::LeftButton);
            } else if (action == "editor learn") {
                QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("AddRemokon")),
                                  Qt::LeftButton);
            }
        });
        // Through QAbstractButton::click(), which allows for a button deleted by its click.
        sending->findChild<QPushButton*>(QStringLiteral("TestButton"))->click();
        // Proves the clicks really came during the send; if the send had ended early, the checks
        // below would say nothing about it.
        QVERIFY(acted);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(rows(list), left);
        const std::vector<QString> texts = messages->texts();
        QCOMPARE(QStringList(texts.begin(), texts.end()), shown);
        // One exchange only: the unit saw the one 't' of the first send.
        QCOMPARE(sim.remoconBytes(), QByteArray("74"));
        // The sending row is gone only where it was deleted itself; "delete 0" merely moves it up
        // to y=0.
        QCOMPARE(sending.isNull(), action == "delete 1" || action == "delete 2 1" ||
                                       action.startsWith(QStringLiteral("delete all")));
        // The window still works: a later test sends again.
        const int before = int(sim.remoconBytes().size());
        // After a plain "delete all" there is no row left to send from. Elsewhere the unit is
        // still silent, so the new send adds one byte, which is two hexadecimal characters.
        if (list->RowCount() > 0) {
            press(list->RowAt(0), "TestButton");
            QCOMPARE(int(sim.remoconBytes().size()), before + 2);
        }
    }

    // "再学習" replaces the code only; memo and place stay. A failed learn changes nothing.
    void learnAgain() {
        kiki::test::SimProcess sim({"--learn-delay", "100"});
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        TRemoconBaseFr* list = openWithRows({"a", "b", "c"});
        // Seed 0x70 differs from the seeds 0 to 2 of the rows, so the learned code cannot be
        // mistaken for one already there.
        const std::string learned = codeText(0x70);
        // The simulator must know the frame before the learn button is pressed, because the whole
        // learn runs inside that click.
        QCOMPARE(sim.command("frame-hex " + QByteArray::fromStdString(learned), "ok").size(), 1);

        press(list->RowAt(1), "Gakusyuu");
        QCOMPARE(rows(list), (QStringList{"a 00 y=0", "b 70 y=42", "c 02 y=84"}));
        QCOMPARE(list->RowAt(1)->CodeText(), learned);
        // The label has to follow the stored code; checking CodeText alone would miss a stale
        // display.
        QCOMPARE(list->RowAt(1)->findChild<QLabel*>(QStringLiteral("Command"))->text(),
                 QString::fromStdString(learned));
        QVERIFY(messages->shown().empty());

        // Changed while the editor is open, so this learn fails at opening the port, and row c
        // must keep seed 02.
        OptionMdl->RemoconPort = kiki::test::MissingCom;
        press(list->RowAt(2), "Gakusyuu");
        QCOMPARE(rows(list), (QStringList{"a 00 y=0", "b 70 y=42", "c 02 y=84"}));
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"リモコンポートが開けません")});
    }

    // "received" shows how far each send got: nothing without a unit, one byte with a silent one,
    // and the complete send with a wrong end, where only the closing answer is bad.
    void rowTest_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("unitPresent");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QString>("warning");
        // Seed 1 because the test presses the button of row 1; the second argument is the same
        // port index as in the "port" column.
        const QByteArray send = kiki::test::sendBytes(codeText(1), 2);
        QTest::newRow("good send") << QStringList() << true << 2 << send << QString();
        QTest::newRow("port Ｂ黒 sends 4")
            << QStringList() << true << 3 << kiki::test::sendBytes(codeText(1), 3) << QString();
        QTest::newRow("no unit") << QStringList() << false << 2 << QByteArray()
                                 << QStringLiteral(u"リモコンポートが開けません");
        QTest::newRow("silent unit") << QStringList{"--mode", "silent"} << true << 2
                                     << QByteArray("74") << QStringLiteral(u"通信エラー");
        QTest::newRow("wrong end") << QStringList{"--mode", "wrong-end"} << true << 2 << send
                                   << QStringLiteral(u"通信エラー");
    }

    // A row's "テスト" sends its own code on the port the editor shows; an error is shown
    // with the caption "警告".
    void rowTest() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, unitPresent);
        QFETCH(int, port);
        QFETCH(QByteArray, received);
        QFETCH(QString, warning);
        // Started even for the "no unit" case, so that its empty record can show that nothing was
        // sent.
        kiki::test::SimProcess sim(simArgs);
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        if (!unitPresent) {
            OptionMdl->RemoconPort = kiki::test::MissingCom;
        }
        TRemoconBaseFr* list = openWithRows({"a", "b"});
        // Chosen in the editor after it opened, not in the cell, so the test fails if a row sends
        // on the cell's stored port.
        form->findChild<QComboBox*>(QStringLiteral("SendPortCB"))->setCurrentIndex(port);
        press(list->RowAt(1), "TestButton");
        QCOMPARE(sim.remoconBytes(), received);
        if (warning.isEmpty()) {
            QVERIFY(messages->shown().empty());
        } else {
            QCOMPARE(messages->texts(), std::vector<QString>{warning});
            QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
        }
    }

    // The row's look: memo edit with its caption, the code in small red bold letters.
    void rowLooksAsDesigned() {
        TRemoconBaseFr* list = openWithRows({"a"});
        TRemoconFr* row = list->RowAt(0);
        QCOMPARE(row->size(), QSize(335, 42));
        auto* code = row->findChild<QLabel*>(QStringLiteral("Command"));
        QCOMPARE(code->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(code->font().bold());
        // pixelSize() is -1 for a font set in points, so this also checks that the size is given
        // in pixels.
        QCOMPARE(code->font().pixelSize(), 7);
        QCOMPARE(code->size(), QSize(295, 9));
        QCOMPARE(row->palette().color(QPalette::Window), QColor(214, 252, 249));
        // The caption is tied to the edit field, so a shortcut in the label would move the focus
        // there.
        QCOMPARE(row->findChild<QLabel*>(QStringLiteral("Label2"))->buddy(),
                 row->findChild<QLineEdit*>(QStringLiteral("MemoEdit")));
    }
};

KIKI_GUI_TEST_MAIN(RemoconListTest)
#include "RemoconListTest.moc"
