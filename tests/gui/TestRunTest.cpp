// The command editor's "テスト" of a learned-remote command against kikipanel-sim: one code
// once, one code held down until "止める" is dismissed, several codes with pauses or with
// "次の送信" between them; send failures pass silently.
#include "CButtonInfo.h"
#include "EditCommandForm.h"
#include "EditorTestSupport.h"
#include "RemoconBaseFrame.h"
#include "RemoconFrame.h"
#include "WorkerStart.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <memory>

using kiki::panel::CButtonInfo;
using kiki::test::codeText;
using kiki::test::sendBytes;

namespace {

// Receive times of the command bytes 't' and send times of the end answers 'E' from the
// simulator's log ("<seconds> remocon rx 74").
struct Timeline {
    std::vector<double> commands;
    std::vector<double> ends;
};

Timeline readTimeline(const QString& logPath) {
    Timeline t;
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly)) {
        return t;
    }
    bool afterCode = false;
    int codeBytes = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (w.size() != 4 || w[1] != "remocon") {
            continue;
        }
        const double at = w[0].toDouble();
        if (w[2] == "rx") {
            // The code block's bytes may include 0x74; only a byte that begins an exchange
            // counts as a command.
            if (codeBytes > 0) {
                --codeBytes;
                afterCode = codeBytes == 0;
            } else if (w[3] == "74") {
                t.commands.push_back(at);
            } else if (w[3].startsWith('3')) {
                codeBytes = 240;
            }
        } else if (w[2] == "tx" && w[3] == "45" && afterCode) {
            t.ends.push_back(at);
            afterCode = false;
        }
    }
    return t;
}

} // namespace

class TestRunTest : public QObject, kiki::test::EditorFixture {
    Q_OBJECT

private:
    CButtonInfo cell;

    // The editor on a learned-remote cell with n codes, sending on output port 1 (Ａ黒).
    void openWithCodes(int n, const char* option) {
        cell = CButtonInfo();
        cell.SetCode({'0', '0', ' ', ' '}, 0);
        cell.SendPort = 1;
        for (int i = 0; i < n; ++i) {
            // Appended rather than "\t" + text: MinGW's GCC 12 warns wrongly (-Wrestrict)
            // about the inserting operator+.
            std::string line = "\t";
            line += codeText(16 * i);
            cell.AddLine(line);
        }
        openEditor(cell);
        if (option != nullptr) {
            QTest::mouseClick(form->findChild<QCheckBox*>(QString::fromLatin1(option)),
                              Qt::LeftButton);
        }
    }
    void test() {
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("TestRemocon")),
                          Qt::LeftButton);
    }
    static QByteArray sends(std::initializer_list<int> codes) {
        QByteArray b;
        for (const int i : codes) {
            b += sendBytes(codeText(16 * i), 1);
        }
        return b;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void statusLine_data() {
        QTest::addColumn<QString>("how"); // "row", or the whole command's テスト
        QTest::addColumn<int>("codes");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("answering"); // the unit answers
        QTest::addColumn<bool>("said");      // the status line says it was sent
        QTest::newRow("row test") << "row" << 1 << QString() << true << true;
        QTest::newRow("row test, silent unit") << "row" << 1 << QString() << false << false;
        QTest::newRow("one code") << "whole" << 1 << QString() << true << true;
        QTest::newRow("one code, silent unit") << "whole" << 1 << QString() << false << false;
        QTest::newRow("two codes") << "whole" << 2 << QString() << true << true;
        QTest::newRow("two codes, silent unit") << "whole" << 2 << QString() << false << false;
        // The sender of a held-down code does not tell whether the unit took it.
        QTest::newRow("held down") << "whole" << 1 << "StillStop" << true << false;
    }

    // A test send the unit took says so under the ways out, with the time, where a screen
    // reader finds it; a failed one does not.
    void statusLine() {
        QFETCH(QString, how);
        QFETCH(int, codes);
        QFETCH(QString, option);
        QFETCH(bool, answering);
        QFETCH(bool, said);
        kiki::test::SimProcess sim(answering ? QStringList{} : QStringList{"--mode", "silent"});
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        openWithCodes(codes, option.isEmpty() ? nullptr : qPrintable(option));
        if (option == QStringLiteral("StillStop")) {
            messages->whileShown(QStringLiteral(u"止める"), [] { QTest::qWait(100); });
        }
        if (how == QStringLiteral("row")) {
            auto* rows = form->findChild<TRemoconBaseFr*>(QStringLiteral("RemoconBaseFrame"));
            QTest::mouseClick(rows->RowAt(0)->findChild<QPushButton*>(QStringLiteral("TestButton")),
                              Qt::LeftButton);
        } else {
            test();
        }
        auto* line = form->findChild<QLabel*>(QStringLiteral("TestStatus"));
        QVERIFY(line);
        if (said) {
            QVERIFY2(QRegularExpression(QStringLiteral(u"^送信しました \\d\\d:\\d\\d:\\d\\d$"))
                         .match(line->text())
                         .hasMatch(),
                     qPrintable(line->text()));
            QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name),
                     line->text());
            QVERIFY(messages->shown().empty());
        } else {
            QCOMPARE(line->text(), QString());
        }
    }

    void nothingToSend() {
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        openWithCodes(0, nullptr);
        test();
        QCOMPARE(sim.remoconBytes(), QByteArray());
        QVERIFY(messages->shown().empty());
    }

    void oneCodeOnce() {
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        openWithCodes(1, nullptr);
        test();
        QCOMPARE(sim.remoconBytes(), sends({0}));
        QVERIFY(messages->shown().empty());
    }

    // Held down: the code goes again and again while "止める" is up; once it is dismissed
    // the send under way completes and no other starts.
    void oneCodeHeldDown() {
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        openWithCodes(1, "StillStop");
        const QByteArray one = sends({0});
        messages->whileShown(QStringLiteral(u"止める"), [&] {
            QVERIFY(
                QTest::qWaitFor([&] { return sim.remoconBytes().size() >= 3 * one.size(); }, 5000));
        });
        test();
        const QByteArray atStop = sim.remoconBytes();
        QTest::qWait(300);
        const QByteArray later = sim.remoconBytes();
        QCOMPARE(later, atStop);
        QVERIFY(later.size() >= 3 * one.size());
        QCOMPARE(later, one.repeated(int(later.size() / one.size())));
        QCOMPARE(messages->shown().size(), size_t(1));
        QCOMPARE(messages->shown()[0].caption, QString());
        QCOMPARE(messages->shown()[0].kind, kiki::MessageBox::Kind::Info);
    }

    // With no unit the worker keeps trying until the user stops it; then the failure is
    // shown as a row's テスト shows it.
    void heldDownWithoutUnit() {
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        OptionMdl->RemoconPort = kiki::test::MissingCom;
        openWithCodes(1, "StillStop");
        messages->whileShown(QStringLiteral(u"止める"), [] { QTest::qWait(300); });
        test();
        QCOMPARE(messages->texts(),
                 (std::vector<QString>{QStringLiteral(u"止める"),
                                       QStringLiteral(u"リモコンポートが開けません")}));
        QCOMPARE(messages->shown()[1].kind, kiki::MessageBox::Kind::Warning);
        QCOMPARE(messages->shown()[1].caption, QStringLiteral(u"警告"));
    }

    // Every failed send says so, with the texts a row's テスト uses, once: the codes after a
    // failed one are not sent.
    void failedSendsAreShown_data() {
        QTest::addColumn<int>("codes");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("noUnit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("received");
        const QString noPort = QStringLiteral(u"リモコンポートが開けません");
        const QString comm = QStringLiteral(u"通信エラー");
        QTest::newRow("one code, no unit") << 1 << QStringList() << true << noPort << QByteArray();
        QTest::newRow("four codes, no unit")
            << 4 << QStringList() << true << noPort << QByteArray();
        QTest::newRow("four codes, a silent unit")
            << 4 << QStringList{"--mode", "silent"} << false << comm << QByteArray("74");
        QTest::newRow("four codes, the unit refuses the port")
            << 4 << QStringList{"--mode", "wrong-port"} << false << comm << QByteArray("7432");
    }

    void failedSendsAreShown() {
        QFETCH(int, codes);
        QFETCH(QStringList, simArgs);
        QFETCH(bool, noUnit);
        QFETCH(QString, text);
        QFETCH(QByteArray, received);
        kiki::test::SimProcess sim(simArgs);
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        if (noUnit) {
            OptionMdl->RemoconPort = kiki::test::MissingCom;
        }
        openWithCodes(codes, nullptr);
        test();
        QCOMPARE(messages->texts(), std::vector<QString>{text});
        QCOMPARE(messages->shown()[0].kind, kiki::MessageBox::Kind::Warning);
        QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
        QCOMPARE(sim.remoconBytes(), received);
        QVERIFY(form->isVisible());
    }

    void threeCodesAskingBetween() {
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        openWithCodes(3, "NextButton");
        std::vector<QByteArray> seenAtBox;
        messages->whileShown(QStringLiteral(u"次の送信"),
                             [&] { seenAtBox.push_back(sim.remoconBytes()); });
        test();
        QCOMPARE(seenAtBox, (std::vector<QByteArray>{sends({0}), sends({0, 1})}));
        QCOMPARE(sim.remoconBytes(), sends({0, 1, 2}));
        QCOMPARE(messages->texts(),
                 (std::vector<QString>{QStringLiteral(u"次の送信"), QStringLiteral(u"次の送信")}));
        QCOMPARE(messages->shown()[0].caption, QString());
    }

    // "次の送信を待つ" is looked at after each code: unchecked while the first box is up,
    // the rest follows with a pause; checked while the first pause runs, the next gap asks.
    void nextSendReadAfterEachCode_data() {
        QTest::addColumn<bool>("checkedAtStart");
        QTest::addColumn<int>("boxes");
        QTest::newRow("unchecked at the first box") << true << 1;
        QTest::newRow("checked during the first send") << false << 1;
    }

    void nextSendReadAfterEachCode() {
        QFETCH(bool, checkedAtStart);
        QFETCH(int, boxes);
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        openWithCodes(3, checkedAtStart ? "NextButton" : nullptr);
        auto* next = form->findChild<QCheckBox*>(QStringLiteral("NextButton"));
        messages->whileShown(QStringLiteral(u"次の送信"), [next] { next->setChecked(false); });
        if (!checkedAtStart) {
            // Checked once the first code is on its way.
            QTimer::singleShot(0, form.get(), [next] { next->setChecked(true); });
        }
        test();
        QCOMPARE(sim.remoconBytes(), sends({0, 1, 2}));
        QCOMPARE(int(messages->texts().size()), boxes);
    }

    // A held-down sender whose thread cannot be created sends nothing, says so and gives the
    // window back at once.
    void heldDownWorkerThatCannotStart() {
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        openWithCodes(1, "StillStop");
        kiki::device::injectWorkerStartFailures(1);
        test();
        kiki::device::injectWorkerStartFailures(0);
        QCOMPARE(messages->texts(), std::vector<QString>{QStringLiteral(u"通信エラー")});
        QCOMPARE(sim.remoconBytes(), QByteArray());
        messages->clear();
        // The next held-down play works again.
        messages->whileShown(QStringLiteral(u"止める"), [&] {
            QVERIFY(QTest::qWaitFor([&] { return !sim.remoconBytes().isEmpty(); }, 5000));
        });
        test();
        QVERIFY(sim.remoconBytes().startsWith(sends({0})));
    }

    // Without "次の送信を待つ" the codes follow each other with a pause of 50 ms.
    void threeCodesWithPauses() {
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        openWithCodes(3, nullptr);
        test();
        QCOMPARE(sim.remoconBytes(), sends({0, 1, 2}));
        QVERIFY(messages->shown().empty());
        const Timeline t = readTimeline(sim.logPath());
        QCOMPARE(t.commands.size(), size_t(3));
        QCOMPARE(t.ends.size(), size_t(3));
        for (size_t i = 1; i < 3; ++i) {
            const double pause = t.commands[i] - t.ends[i - 1];
            QVERIFY2(pause >= 0.045, qPrintable(QString::number(pause)));
        }
    }
};

KIKI_GUI_TEST_MAIN(TestRunTest)
#include "TestRunTest.moc"
