// The learning unit's exchanges against kikipanel-sim.
#include "MessageBox.h"
#include "PortChecks.h"
#include "RemoconProtocol.h"
#include "SimProcess.h"
#include "StopSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kiki::device {
namespace {

using test::openDescriptors;
using test::opensAgain;
using test::SimProcess;

// A wrong answer ends the exchange when it arrives, well before the one-second deadline.
constexpr int PromptMs = 500;

const QString CommError = QStringLiteral(u"通信エラー");
const QString PortError = QStringLiteral(u"リモコンポートが開けません");
const QString Stopped = QStringLiteral(u"中止されました");

// The default frame of the simulator: bytes 00 to EF.
std::string defaultCode() {
    std::string bytes;
    for (int i = 0; i < LearnedCodeBytes; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytesToCodeText(bytes);
}

std::string codeStarting0AFF() {
    return "0AFF" + defaultCode().substr(4);
}

// Runs the learn exchange on a worker, as the learning dialog does; stopAfterMs >= 0
// requests interruption after that time. The result lives on the heap: a stack slot that
// the next call's worker reuses looks like a race to the thread sanitizer, which does not
// see QThread's own synchronisation.
LearnResult learnOnWorker(const PortRef& port, int stopAfterMs) {
    auto result = std::make_shared<LearnResult>();
    std::atomic<bool> done{false};
    QThread* worker = QThread::create([&done, port, result] {
        *result =
            RemoconLearn(port, [] { return QThread::currentThread()->isInterruptionRequested(); });
        done.store(true);
    });
    worker->start();
    QElapsedTimer t;
    t.start();
    while (!done.load() && t.elapsed() < 20000) {
        if (stopAfterMs >= 0 && t.elapsed() >= stopAfterMs) {
            worker->requestInterruption();
        }
        QThread::msleep(5);
    }
    EXPECT_TRUE(done.load()) << "the learn exchange did not end";
    worker->requestInterruption();
    worker->wait();
    delete worker;
    return *result;
}

struct SendRow {
    const char* name;
    QStringList simArgs;
    QString error;
    QByteArray receivedPrefix; // hex of what the unit must have received, exactly
    int receivedBytes;         // and how many bytes that was in all
    bool prompt = false;       // ends well within the deadline
    bool deviceGone = false;   // the unit hung up: its device is no more
};

void PrintTo(const SendRow& row, std::ostream* os) {
    *os << row.name;
}

class SendFailure : public ::testing::TestWithParam<SendRow> {};

TEST_P(SendFailure, EndsWithTheErrorAndSendsNothingMore) {
    const SendRow& row = GetParam();
    SimProcess sim(QStringList{"--baud", "115200"} + row.simArgs);
    ASSERT_TRUE(sim.ready());
    const int descriptors = openDescriptors();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(SendRemocon(defaultCode(), 0, PortRef::device(sim.remocon)), row.error);
    if (row.prompt) {
        EXPECT_LT(t.elapsed(), PromptMs);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
    if (!row.deviceGone) {
        EXPECT_TRUE(opensAgain(sim.remocon));
    }
    const QByteArray got = sim.remoconBytes();
    EXPECT_TRUE(got.startsWith(row.receivedPrefix)) << got.toStdString();
    EXPECT_EQ(got.size(), 2 * row.receivedBytes) << got.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SendFailure,
    ::testing::Values(
        SendRow{"SilentAfterT", {"--mode", "silent"}, CommError, "74", 1},
        SendRow{"SilentAfterPortByte", {"--mode", "silent-port"}, CommError, "7431", 2},
        SendRow{"SilentAfterCode", {"--mode", "silent-code"}, CommError, "7431000102", 242},
        SendRow{"WrongAnswerToT", {"--mode", "wrong-answer"}, CommError, "74", 1, true},
        SendRow{"WrongAnswerToPortByte", {"--mode", "wrong-port"}, CommError, "7431", 2, true},
        SendRow{"WrongAnswerToCode", {"--mode", "wrong-end"}, CommError, "7431000102", 242, true},
        SendRow{"HangUpAfterT", {"--mode", "hang-up"}, CommError, "74", 1, true, true},
        SendRow{"AllAnswered", {}, QString(), "7431000102", 242, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SendRemoconTest, SilentUnitIsGivenTheFullSecond) {
    SimProcess sim({"--mode", "silent"});
    ASSERT_TRUE(sim.ready());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(SendRemocon(defaultCode(), 0, PortRef::device(sim.remocon)), CommError);
    EXPECT_GE(t.elapsed(), 990);
}

TEST(SendRemoconTest, SendsTheCodeBytesThroughEachOutputPort) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    const std::string code = codeStarting0AFF();
    const QByteArray codeHex = QByteArray::fromStdString(code);
    for (int index = 0; index < 4; ++index) {
        sim.command("clear", "ok");
        EXPECT_EQ(SendRemocon(code, index, PortRef::device(sim.remocon)), QString()) << index;
        const QByteArray expected = "74" + QByteArray::number(31 + index) + codeHex;
        EXPECT_EQ(sim.remoconBytes(), expected) << index;
    }
    // Bytes 0x0A and 0xFF lead the code block.
    EXPECT_TRUE(sim.remoconBytes().startsWith("74340AFF"));
}

TEST(SendRemoconTest, RefusesShortTextAndBadPortIndexBeforeSendingAnything) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    const std::string code = defaultCode();
    const PortRef port = PortRef::device(sim.remocon);
    EXPECT_EQ(SendRemocon(code.substr(0, 479), 0, port), CommError);
    EXPECT_EQ(SendRemocon("", 0, port), CommError);
    EXPECT_EQ(SendRemocon(code, 4, port), CommError);
    EXPECT_EQ(SendRemocon(code, -1, port), CommError);
    EXPECT_EQ(sim.remoconBytes(), QByteArray());
    // A longer text sends its first 480 characters.
    EXPECT_EQ(SendRemocon(code + "FFFF", 1, port), QString());
    EXPECT_EQ(sim.remoconBytes(), "7432" + QByteArray::fromStdString(code));
}

TEST(SendRemoconTest, NoPort) {
    EXPECT_EQ(SendRemocon(defaultCode(), 0, PortRef::device("/nonexistent/tty")), PortError);
}

TEST(CodeTextTest, DigitsBecomeBytesTheWayTheUnitReadsThem) {
    std::string text = "0AFF1f" + std::string(474, '0');
    const std::string bytes = codeTextToBytes(text);
    ASSERT_EQ(bytes.size(), 240u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x0A);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFF);
    // A lower-case letter is not a hexadecimal digit here: 'f' counts 102 - 55 = 47.
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), (16 * 1 + 47) & 0xFF);
    EXPECT_EQ(bytesToCodeText(codeTextToBytes(defaultCode())), defaultCode());
}

struct LearnRow {
    const char* name;
    QStringList simArgs;
    int stopAfterMs; // -1: never
    QString error;
    bool prompt = false;     // ends well within the deadline
    bool deviceGone = false; // the unit hung up: its device is no more
};

void PrintTo(const LearnRow& row, std::ostream* os) {
    *os << row.name;
}

class LearnFailure : public ::testing::TestWithParam<LearnRow> {};

TEST_P(LearnFailure, EndsWithTheErrorText) {
    const LearnRow& row = GetParam();
    SimProcess sim(row.simArgs);
    ASSERT_TRUE(sim.ready());
    const int descriptors = openDescriptors();
    QElapsedTimer t;
    t.start();
    const LearnResult r = learnOnWorker(PortRef::device(sim.remocon), row.stopAfterMs);
    if (row.prompt) {
        EXPECT_LT(t.elapsed(), PromptMs);
    }
    EXPECT_EQ(r.error, row.error);
    EXPECT_TRUE(r.code.empty());
    EXPECT_EQ(openDescriptors(), descriptors);
    if (!row.deviceGone) {
        EXPECT_TRUE(opensAgain(sim.remocon));
    }
    EXPECT_EQ(sim.remoconBytes(), "72");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LearnFailure,
    ::testing::Values(
        LearnRow{"Silent", {"--mode", "silent"}, -1, CommError},
        LearnRow{"WrongAnswer", {"--mode", "wrong-answer"}, -1, CommError, true},
        LearnRow{"BadStart", {"--mode", "bad-start", "--learn-delay", "0"}, -1, CommError, true},
        LearnRow{"BadEnd", {"--mode", "bad-end", "--learn-delay", "0"}, -1, CommError, true},
        // A bad first byte is judged once all 242 bytes are in, not before: with one byte
        // missing the exchange is still waiting when the stop comes.
        LearnRow{"BadStartOneByteShort",
                 {"--mode", "bad-start", "--learn-delay", "0", "--frame-bytes", "241"},
                 700,
                 Stopped},
        LearnRow{"StopWhileWaitingForTheFrame", {"--learn-delay", "-1"}, 300, Stopped},
        LearnRow{"StopDuringPartialFrame",
                 {"--mode", "partial-frame", "--learn-delay", "0"},
                 500,
                 Stopped},
        // A stop before 'Y' is seen only after the answer wait; the missing answer wins.
        LearnRow{"StopBeforeTheMissingAnswer", {"--mode", "silent"}, 200, CommError},
        LearnRow{"HangUpDuringFrame", {"--mode", "hang-up"}, -1, CommError, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LearnTest, NoPort) {
    const LearnResult r = RemoconLearn(PortRef::device("/nonexistent/tty"), nullptr);
    EXPECT_EQ(r.error, PortError);
}

TEST(LearnTest, GoodFrameGivesItsCodeText) {
    const std::string zeros(480, '0');
    const std::string code = codeStarting0AFF();
    for (const std::string& expected : {zeros, code}) {
        SimProcess sim({"--learn-delay", "100", "--frame-hex", QString::fromStdString(expected),
                        "--baud", "115200"});
        ASSERT_TRUE(sim.ready());
        const LearnResult r = learnOnWorker(PortRef::device(sim.remocon), -1);
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.code, expected);
    }
}

// With a StopSignal the wait for the frame sleeps until a byte comes or the stop wakes it.
TEST(LearnTest, StopSignalWakesTheWait) {
    struct Row {
        const char* name;
        QStringList simArgs;
        bool stop;
        QString error;
        std::string code;
    };
    const Row rows[] = {
        {"stopped", {"--learn-delay", "-1"}, true, Stopped, ""},
        {"learned", {"--learn-delay", "300"}, false, QString(), defaultCode()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimProcess sim(row.simArgs);
        ASSERT_TRUE(sim.ready());
        StopSignal stop;
        auto result = std::make_shared<LearnResult>();
        const PortRef port = PortRef::device(sim.remocon);
        QThread* worker =
            QThread::create([&stop, port, result] { *result = RemoconLearn(port, stop); });
        worker->start();
        QThread::msleep(300);
        QElapsedTimer t;
        t.start();
        if (row.stop) {
            stop.request();
        }
        // A stop looked at only now and then would take far longer.
        EXPECT_TRUE(worker->wait(5000));
        EXPECT_LT(t.elapsed(), 5000);
        worker->wait();
        delete worker;
        EXPECT_EQ(result->error, row.error);
        EXPECT_EQ(result->code, row.code);
    }
}

// On the UI thread the same exchange keeps pending events flowing while it waits.
TEST(LearnTest, FrameSentOnCommandWhileRunningOnTheUiThread) {
    SimProcess sim({"--learn-delay", "-1"});
    ASSERT_TRUE(sim.ready());
    bool eventRan = false;
    QMetaObject::invokeMethod(
        qApp, [&] { eventRan = true; }, Qt::QueuedConnection);
    int asked = 0;
    const LearnResult r = RemoconLearn(PortRef::device(sim.remocon), [&] {
        if (++asked == 5) {
            sim.command("learn", "ok");
        }
        return asked > 2000; // a bound, never reached when the frame comes
    });
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.code, defaultCode());
    EXPECT_TRUE(eventRan);
}

// On the UI thread a wait for the unit keeps the event loop going: a 20 ms timer fires all
// through the second a silent unit is given.
TEST(UiThreadWaits, TimersKeepFiringWhileASilentUnitIsAwaited) {
    SimProcess sim({"--mode", "silent"});
    ASSERT_TRUE(sim.ready());
    const PortRef port = PortRef::device(sim.remocon);
    const std::pair<const char*, std::function<void()>> exchanges[] = {
        {"send", [&] { SendRemocon(defaultCode(), 0, port); }},
        {"presence", [&] { RemoconPresence(port); }},
    };
    for (const auto& [name, exchange] : exchanges) {
        SCOPED_TRACE(name);
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        QElapsedTimer t;
        t.start();
        exchange();
        const qint64 ms = t.elapsed();
        EXPECT_GE(ms, 990);
        // One tick every 20 ms; half of that leaves room for a busy machine.
        EXPECT_GE(ticks, ms / 40);
    }
}

TEST(PresenceTest, ShowsOnlyThatThePortCannotBeOpened) {
    ScriptedMessageBox boxes;
    SimProcess sim({"--mode", "silent"});
    ASSERT_TRUE(sim.ready());
    EXPECT_TRUE(TestRimocon(nullptr, PortRef::device(sim.remocon)));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(sim.remoconBytes(), "69");

    EXPECT_FALSE(TestRimocon(nullptr, PortRef::device("/nonexistent/tty")));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Kind::Warning);
    EXPECT_EQ(boxes.shown()[0].text, PortError);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral(u"警告"));

    SimProcess answering;
    ASSERT_TRUE(answering.ready());
    const PresenceResult r = RemoconPresence(PortRef::device(answering.remocon));
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.answer, 'Y');
}

} // namespace
} // namespace kiki::device
