// The learning dialog "リモコン学習中" with its worker, against kikipanel-sim: what
// LearnRemocon returns and what the user sees for a learn that succeeds, fails, or is
// stopped by "中止" or by closing the dialog.
#include "EditorTestSupport.h"
#include "GakusyuuForm.h"
#include "WorkerStart.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

using kiki::test::HookedMessageBox;
using kiki::test::SimProcess;

namespace {

const QString Success = QStringLiteral(u"学習成功");

// The simulator's default learned code: bytes 00 to EF.
std::string simulatorCode() {
    return kiki::test::codeText(0);
}

QPushButton* stopButton(QWidget* dialog) {
    return dialog->findChild<QPushButton*>(QStringLiteral("TyuusiButton"));
}

} // namespace

class LearningDialogTest : public QObject, kiki::test::EditorFixture {
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void learn_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("unitPresent");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("learned");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("unitReceived");

        const QStringList soon{"--learn-delay", "200"};
        const QStringList never{"--learn-delay", "-1"};
        QTest::newRow("success") << soon << true << "" << true << "" << QByteArray("72");
        QTest::newRow("no unit on the port")
            << soon << false << "" << false << QStringLiteral(u"リモコンポートが開けません")
            << QByteArray();
        QTest::newRow("unit never accepts")
            << QStringList{"--mode", "silent"} << true << "" << false
            << QStringLiteral(u"通信エラー") << QByteArray("72");
        QTest::newRow("frame ends wrongly")
            << QStringList{"--mode", "bad-end", "--learn-delay", "100"} << true << "" << false
            << QStringLiteral(u"通信エラー") << QByteArray("72");
        QTest::newRow("stopped by 中止") << never << true << "stop" << false
                                         << QStringLiteral(u"中止されました") << QByteArray("72");
        QTest::newRow("stopped by the close box")
            << never << true << "close" << false << QStringLiteral(u"中止されました")
            << QByteArray("72");
        QTest::newRow("stopped by Escape") << never << true << "escape" << false
                                           << QStringLiteral(u"中止されました") << QByteArray("72");
        QTest::newRow("中止 after success")
            << soon << true << "stop after success" << true << "" << QByteArray("72");
    }

    // The dialog closes by itself in every case; an error is shown with the caption "警告"
    // and the result is then empty.
    void learn() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, unitPresent);
        QFETCH(QString, action);
        QFETCH(bool, learned);
        QFETCH(QString, message);
        QFETCH(QByteArray, unitReceived);

        SimProcess sim(simArgs);
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        if (!unitPresent) {
            OptionMdl->RemoconPort = kiki::test::MissingCom;
        }

        bool openAfterClose = false;
        bool sawSuccess = false;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || stopButton(dialog) == nullptr) {
                return;
            }
            sawSuccess = sawSuccess || stopButton(dialog)->text() == Success;
            if (action == "stop after success" && stopButton(dialog)->text() == Success) {
                stopButton(dialog)->click();
            }
        });
        watch.start();
        kiki::test::onModal([&](QWidget* dialog) {
            QTimer::singleShot(300, dialog, [&, dialog] {
                if (action == "stop") {
                    QTest::mouseClick(stopButton(dialog), Qt::LeftButton);
                } else if (action == "close") {
                    dialog->close();
                    openAfterClose = dialog->isVisible();
                } else if (action == "escape") {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    openAfterClose = dialog->isVisible();
                }
            });
        });

        QWidget owner;
        owner.show();
        const std::string result = OptionMdl->LearnRemocon(&owner);

        QCOMPARE(QString::fromStdString(result),
                 learned ? QString::fromStdString(simulatorCode()) : QString());
        QCOMPARE(sawSuccess, learned);
        if (action == "close" || action == "escape") {
            QVERIFY(openAfterClose);
        }
        if (message.isEmpty()) {
            QVERIFY(messages->shown().empty());
        } else {
            QCOMPARE(messages->shown().size(), size_t(1));
            QCOMPARE(messages->shown()[0].text, message);
            QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
        }
        QCOMPARE(sim.remoconBytes(), unitReceived);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // The error box stays up until OK: meanwhile the dialog cannot be closed and its
    // result is not yet decided.
    void errorKeepsTheDialogUntilDismissed() {
        SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        OptionMdl->RemoconPort = kiki::test::MissingCom;

        bool openDuringBox = false;
        messages->whileShown(QStringLiteral(u"リモコンポートが開けません"), [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QTest::qWait(700); // more than one tick of the dialog's timer
            dialog->close();
            openDuringBox = dialog->isVisible();
        });
        QWidget owner;
        QVERIFY(OptionMdl->LearnRemocon(&owner).empty());
        QVERIFY(openDuringBox);
    }

    // A worker whose thread cannot be created: the dialog says so, closes after OK like
    // after any failed learn, and nothing is learned; the next learn works.
    void workerThatCannotStart() {
        SimProcess sim({"--learn-delay", "100"});
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        kiki::device::injectWorkerStartFailures(1);
        QWidget owner;
        QVERIFY(OptionMdl->LearnRemocon(&owner).empty());
        kiki::device::injectWorkerStartFailures(0);
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"リモコン学習を始められませんでした。")});
        QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
        QCOMPARE(sim.remoconBytes(), QByteArray());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(QString::fromStdString(OptionMdl->LearnRemocon(&owner)),
                 QString::fromStdString(simulatorCode()));
    }

    // Each call has a dialog and a worker of its own: a second learn after a stopped one
    // learns normally.
    void learnAgainAfterStop() {
        SimProcess sim({"--learn-delay", "300"});
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        kiki::test::onModal(
            [](QWidget* dialog) { QTest::mouseClick(stopButton(dialog), Qt::LeftButton); });
        QVERIFY(OptionMdl->LearnRemocon(nullptr).empty());
        QCOMPARE(QString::fromStdString(OptionMdl->LearnRemocon(nullptr)),
                 QString::fromStdString(simulatorCode()));
    }

    // Caption, fixed client size, centred on the screen, and the accessible texts.
    void dialogLooksAsDesigned() {
        TGakusyuuFm dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral(u"リモコン学習中"));
        QCOMPARE(dialog.size(), QSize(282, 162));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(dialog.pos(), QPoint((screen.width() - 282) / 2, (screen.height() - 162) / 2));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral(u"リモコンに学習させてください"));
        QCOMPARE(stopButton(&dialog)->text(), QStringLiteral(u"中止"));
        QVERIFY(dialog.LearnedText.empty());
    }
};

KIKI_GUI_TEST_MAIN(LearningDialogTest)
#include "LearningDialogTest.moc"
