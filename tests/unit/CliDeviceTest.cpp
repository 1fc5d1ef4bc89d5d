// kikipanel-cli remocon learn against the simulator: the code it prints, and the two ways a
// waiting learn is stopped (the end of standard input, Ctrl-C), each seen at once.
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using kiki::test::SimProcess;

struct LearnRow {
    const char* name;
    QStringList simArgs;
    int stop; // 0: none, 1: close standard input, 2: SIGINT
    int exitCode;
    QString out;
};

void PrintTo(const LearnRow& row, std::ostream* os) {
    *os << row.name;
}

class CliLearn : public ::testing::TestWithParam<LearnRow> {};

TEST_P(CliLearn, EndsAsTheUnitOrTheUserSays) {
    const LearnRow& row = GetParam();
    SimProcess sim(row.simArgs);
    ASSERT_TRUE(sim.ready());
    QProcess cli;
    cli.start(QStringLiteral(KIKI_CLI_PATH), {QStringLiteral("remocon"), QStringLiteral("learn"),
                                              QStringLiteral("--device"), sim.remocon});
    ASSERT_TRUE(cli.waitForStarted(5000));
    // Once the unit has taken 'r', the exchange waits for the frame.
    for (int i = 0; i < 200 && sim.remoconBytes().isEmpty(); ++i) {
        QThread::msleep(10);
    }
    QElapsedTimer t;
    t.start();
    if (row.stop == 1) {
        cli.closeWriteChannel();
    }
#ifndef _WIN32
    if (row.stop == 2) {
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    }
#endif
    // A stop that were only looked at now and then would take far longer than this.
    ASSERT_TRUE(cli.waitForFinished(5000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(cli.exitCode(), row.exitCode);
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardOutput()).trimmed(), row.out);
}

QString code() {
    QString s;
    for (int i = 0; i < 240; ++i) {
        s += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

std::vector<LearnRow> learnRows() {
    std::vector<LearnRow> rows{
        {"Learned", {"--learn-delay", "200"}, 0, 0, code()},
        {"StandardInputClosed", {"--learn-delay", "-1"}, 1, 1, QStringLiteral(u"中止されました")},
    };
#ifndef _WIN32
    // Ctrl-C (on Windows no process can send it to another outside a shared console).
    rows.push_back(
        {"Interrupted", {"--learn-delay", "-1"}, 2, 1, QStringLiteral(u"中止されました")});
#endif
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, CliLearn, ::testing::ValuesIn(learnRows()),
                         [](const auto& row) { return std::string(row.param.name); });

// A code file that is a folder or a FIFO is refused at once, as an unreadable file is.
TEST(CliSend, CodeFileThatIsNoFile) {
    QTemporaryDir dir;
    QStringList paths{dir.path()};
#ifndef _WIN32
    const QString fifo = dir.filePath(QStringLiteral("code.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    paths << fifo;
#endif
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        QProcess cli;
        cli.start(QStringLiteral(KIKI_CLI_PATH),
                  {QStringLiteral("remocon"), QStringLiteral("send"), QStringLiteral("--port"),
                   QStringLiteral("0"), QStringLiteral("--file"), path, QStringLiteral("--device"),
                   QStringLiteral("/nonexistent/tty")});
        ASSERT_TRUE(cli.waitForFinished(10000));
        EXPECT_EQ(cli.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(cli.readAllStandardError()).trimmed(),
                  QStringLiteral("cannot read ") + path);
    }
}

// --relay is read as the command editor reads its field: what the editor refuses is wrong
// usage with the editor's text and reaches no relay; what it takes is sent.
TEST(CliRelay, TheRelayNumberIsReadAsTheEditorReadsIt) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    struct Row {
        QString relay;
        int exitCode;
        QByteArray sent; // hex of the byte on the line
    };
    const QString refused = QStringLiteral(u"リレー番号が不正です。");
    const Row rows[] = {
        {QStringLiteral("5"), 0, "05"}, {QStringLiteral(u"１２"), 0, "0C"},
        {QString(), 0, "00"},           {QStringLiteral("abc"), 2, ""},
        {QStringLiteral("32"), 2, ""},  {QStringLiteral("-1"), 2, ""},
        {QStringLiteral("3x"), 2, ""},  {QStringLiteral("31"), 0, "1F"},
    };
    // Last a good one, so that a byte a refused row had sent would show before it.
    QByteArray expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.relay.toStdString());
        QProcess cli;
        cli.start(QStringLiteral(KIKI_CLI_PATH),
                  {QStringLiteral("relay"), QStringLiteral("send"), QStringLiteral("--relay"),
                   row.relay, QStringLiteral("--action"), QStringLiteral("1"),
                   QStringLiteral("--device"), sim.relay});
        ASSERT_TRUE(cli.waitForFinished(10000));
        EXPECT_EQ(cli.exitCode(), row.exitCode);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(err.startsWith(refused), row.exitCode == 2) << err.toStdString();
        expected += row.sent;
    }
    EXPECT_EQ(sim.relayBytesAtLeast(int(expected.size())), expected);
}

} // namespace
