// TComm against the simulator's pseudo-terminals.
#include "Comm.h"
#include "SettingsStore.h"
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace kiki::device {
namespace {

using test::SimProcess;

void setLine(TComm& c) {
    c.SetBaudRate(115200);
    c.SetParity(0);
    c.SetStopBits(0);
    c.SetByteSize(8);
}

// A temporary settings file for the COMn look-up; restores the default on destruction.
class SettingsFile {
public:
    SettingsFile() { settings::setFileOverride(dir_.filePath(QStringLiteral("s.ini"))); }
    ~SettingsFile() { settings::setFileOverride(QString()); }
    void mapPort(int com, const QString& path) {
        settings::open()->setValue(QStringLiteral("Ports/COM%1").arg(com), path);
    }

private:
    QTemporaryDir dir_;
};

TEST(CommTest, OpenOfMissingDeviceFailsAndStaysClosed) {
    TComm c;
    c.Close(); // on a closed object: nothing
    setLine(c);
    c.SetDevicePath(QStringLiteral("/nonexistent/kikipanel-tty"));
    EXPECT_FALSE(c.Open());
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(c.InQueueCount(), 0);
    EXPECT_FALSE(c.WriteByte('i'));
}

TEST(CommTest, ComNumberResolvesThroughTheSettings) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    SettingsFile s;
    s.mapPort(3, sim.remoconOnCom(3));
    s.mapPort(9999, sim.remoconOnCom(9999));
    for (const int port : {3, 9999}) {
        TComm c;
        setLine(c);
        c.SetPort(port);
        EXPECT_TRUE(c.Open()) << port;
    }
}

TEST(CommTest, PortNumbersThatDoNotFitAreRefused) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    SettingsFile s;
    // Each maps to a working device, so only the number itself can make Open fail.
    for (const int port : {0, -1, 10000, 123456}) {
        s.mapPort(port, sim.remoconOnCom(port));
        TComm c;
        setLine(c);
        c.SetPort(port);
        EXPECT_FALSE(c.Open()) << port;
        EXPECT_FALSE(c.IsOpen()) << port;
    }
}

TEST(CommTest, SecondOpenInTheSameProcessFailsUntilClose) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    const QString link = sim.remoconAlias();
    ASSERT_FALSE(link.isEmpty());

    TComm first;
    setLine(first);
    first.SetDevicePath(sim.remocon);
    ASSERT_TRUE(first.Open());
    for (const QString& path : {sim.remocon, link}) {
        TComm second;
        setLine(second);
        second.SetDevicePath(path);
        EXPECT_FALSE(second.Open()) << path.toStdString();
    }
    first.Close();
    TComm third;
    setLine(third);
    third.SetDevicePath(link);
    EXPECT_TRUE(third.Open());
}

// The second process runs as the same user as the test (root in the build container),
// which TIOCEXCL alone would let through.
TEST(CommTest, SecondOpenFromAnotherProcessFails) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    const auto probe = [&] {
        QProcess cli;
        cli.start(QStringLiteral(KIKI_CLI_PATH),
                  {QStringLiteral("remocon"), QStringLiteral("probe"), QStringLiteral("--device"),
                   sim.remocon});
        EXPECT_TRUE(cli.waitForFinished(15000));
        return std::make_pair(cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()));
    };
    {
        TComm held;
        setLine(held);
        held.SetDevicePath(sim.remocon);
        ASSERT_TRUE(held.Open());
        const auto [code, text] = probe();
        EXPECT_EQ(code, 1);
        EXPECT_EQ(text.trimmed(), QStringLiteral(u"リモコンポートが開けません"));
    }
    const auto [code, text] = probe();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text.trimmed(), QStringLiteral("answer 0x59"));
}

TEST(CommTest, InQueueCountSeesWhatTheDriverHoldsAndOpenPurgesIt) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    TComm c;
    setLine(c);
    c.SetDevicePath(sim.remocon);
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(c.WriteByte('i'));
    // No read and no wait on the port: the answer sits in the driver only.
    QThread::msleep(300);
    EXPECT_EQ(c.InQueueCount(), 1);
    // Three answers wait unread when the port closes: gone after the next Open.
    ASSERT_TRUE(c.WriteByte('i'));
    ASSERT_TRUE(c.WriteByte('i'));
    QThread::msleep(300);
    c.Close();
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.InQueueCount(), 0);
    EXPECT_FALSE(c.WaitForInput(100));
    ASSERT_TRUE(c.WriteByte('i'));
    ASSERT_TRUE(c.WaitForInput(1000));
    unsigned char b[4] = {};
    EXPECT_EQ(c.Read(b, 4), 1);
    EXPECT_EQ(b[0], 'Y');
}

// Waits whose deadline passes while the unit is sending give their pending read back; a byte
// that arrives just then must still be read, once and in its place.
TEST(CommTest, ShortWaitsLoseNoByteOfAFrame) {
    SimProcess sim({"--learn-delay", "50"});
    ASSERT_TRUE(sim.ready());
    TComm c;
    setLine(c);
    c.SetDevicePath(sim.remocon);
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(c.WriteByte('r'));
    // 'Y', then 'S', the 240 bytes 00 to EF and 'E'.
    constexpr int Expected = 1 + 242;
    std::string got;
    QElapsedTimer t;
    t.start();
    while (static_cast<int>(got.size()) < Expected && t.elapsed() < 10000 && !c.LineBroken()) {
        if (c.WaitForInput(1)) {
            char buf[Expected] = {};
            const int want = std::min(c.InQueueCount(), Expected - static_cast<int>(got.size()));
            got.append(buf, static_cast<size_t>(c.Read(buf, want)));
        }
    }
    ASSERT_EQ(got.size(), static_cast<size_t>(Expected));
    EXPECT_EQ(got.substr(0, 2), "YS");
    EXPECT_EQ(got.back(), 'E');
    for (int i = 0; i < 240; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(got[2 + i]), i) << "byte " << i;
    }
    EXPECT_FALSE(c.WaitForInput(100));
}

} // namespace
} // namespace kiki::device
