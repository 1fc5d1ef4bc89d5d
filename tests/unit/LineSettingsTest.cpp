// The line settings each device gets, as the simulator's pseudo-terminal saw them when each
// byte had fully arrived at the real line speed. A pseudo-terminal always reports 8 data bits
// and no parity, so here only the speed, the stop bits and the flow control can be wrong.
#include "MessageBox.h"
#include "RelayPort.h"
#include "RemoconProtocol.h"
#include "SimProcess.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiki::device {
namespace {

using test::SimProcess;

std::string anyCode() {
    return std::string(LearnedCodeTextLength, '5');
}

struct LineRow {
    const char* name;
    QByteArray device; // "remocon" or "relay"
    std::function<void(const QString& path)> exchange;
    int bytes; // how many bytes the device receives
    std::string settings;
};

void PrintTo(const LineRow& row, std::ostream* os) {
    *os << row.name;
}

class LineSettings : public ::testing::TestWithParam<LineRow> {};

// The simulator starts a byte's wire time when it reads the byte, which on a busy machine
// can be a millisecond or more after the program wrote it; then even a program that held its
// settings long enough may look as if it had not. A fault shows in every attempt, so one
// attempt in which every byte arrived with the right settings is enough.
TEST_P(LineSettings, HoldWhileEveryByteIsOnTheLine) {
    const LineRow& row = GetParam();
    SimProcess sim({"--baud", "115200", "--relay-baud", "9600", "--learn-delay", "0"});
    ASSERT_TRUE(sim.ready());
    ScriptedMessageBox boxes;
    constexpr int Attempts = 3;
    std::vector<std::string> seen;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        sim.command("clear", "ok");
        row.exchange(row.device == "relay" ? sim.relay : sim.remocon);
        if (row.device == "relay") {
            sim.relayBytesAtLeast(2 * row.bytes);
        }
        seen.clear();
        for (const QByteArray& word : sim.lineSettings(row.device)) {
            seen.push_back(word.toStdString());
        }
        if (seen == std::vector<std::string>(static_cast<size_t>(row.bytes), row.settings)) {
            return;
        }
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(row.bytes));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], row.settings) << "byte " << i;
    }
}

const std::string Unit = "115200,8N1,none";
const std::string Board = "9600,8N1,none";

INSTANTIATE_TEST_SUITE_P(
    Rows, LineSettings,
    ::testing::Values(
        LineRow{"Presence", "remocon",
                [](const QString& p) { RemoconPresence(PortRef::device(p)); }, 1, Unit},
        LineRow{"Send", "remocon",
                [](const QString& p) { SendRemocon(anyCode(), 2, PortRef::device(p)); },
                2 + LearnedCodeBytes, Unit},
        LineRow{"Learn", "remocon",
                [](const QString& p) { RemoconLearn(PortRef::device(p), nullptr); }, 1, Unit},
        // One byte and the port closes at once: the byte must be out before the old settings
        // come back.
        LineRow{"RelaySwitch", "relay",
                [](const QString& p) { SendRelay(5, PortRef::device(p), nullptr); }, 1, Board},
        LineRow{"RelayUntilClick", "relay",
                [](const QString& p) {
                    RelayTest(QStringLiteral("7"), 2, PortRef::device(p), nullptr);
                },
                2, Board}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kiki::device
