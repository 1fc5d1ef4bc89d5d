// The relay test against the simulator's relay board.
#include "MessageBox.h"
#include "PortChecks.h"
#include "RelayPort.h"
#include "SimProcess.h"

#include <QThread>
#include <gtest/gtest.h>

namespace kiki::device {
namespace {

using test::SimProcess;

// Records each box together with what the board had received when it was shown.
class BoardWatchingHandler : public MessageBox::Handler {
public:
    // setHandler returns the handler it replaces, which is kept so that the destructor can put it
    // back.
    explicit BoardWatchingHandler(SimProcess* sim)
        : sim_(sim), previous_(MessageBox::setHandler(this)) {}
    ~BoardWatchingHandler() override { MessageBox::setHandler(previous_); }
    BoardWatchingHandler(const BoardWatchingHandler&) = delete;
    BoardWatchingHandler& operator=(const BoardWatchingHandler&) = delete;

    MessageBox::Answer show(QWidget*, MessageBox::Kind kind, const QString& caption,
                            const QString& text) override {
        shown << QStringLiteral("%1|%2|%3")
                     .arg(kind == MessageBox::Kind::Warning ? "warning" : "info", caption, text);
        // The Info box comes between the two bytes of action 2. The count is in hex digits, so 2
        // waits for one whole byte; without a simulator there is nothing to ask.
        if (sim_ != nullptr && kind == MessageBox::Kind::Info) {
            boardAtBox << sim_->relayBytesAtLeast(2);
        }
        // Returning at once takes the place of the user's click.
        return MessageBox::Answer::Ok;
    }

    QStringList shown;
    QList<QByteArray> boardAtBox;

private:
    SimProcess* sim_;
    MessageBox::Handler* previous_;
};

struct RelayRow {
    const char* name;
    QString number;
    int action;
    QByteArray bytes; // hex the board receives
    QStringList shown;
    bool sent;
};

const QString Invalid = QStringLiteral(u"warning|警告|リレー番号が不正です");
const QString ClickToStop = QStringLiteral(u"info||クリックすると停止");

void PrintTo(const RelayRow& row, std::ostream* os) {
    *os << row.name;
}

class RelayActions : public ::testing::TestWithParam<RelayRow> {};

TEST_P(RelayActions, SendTheirBytes) {
    const RelayRow& row = GetParam();
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    BoardWatchingHandler boxes(&sim);
    // Counted after the simulator and the handler are up, so that their own descriptors do not
    // show as a difference.
    const int descriptors = test::openDescriptors();
    EXPECT_EQ(RelayTest(row.number, row.action, PortRef::device(sim.relay), nullptr), row.sent);
    EXPECT_EQ(test::openDescriptors(), descriptors);
    // An expected length of zero is met at once, so a byte sent by mistake could be missed without
    // this pause.
    if (row.bytes.isEmpty()) {
        QThread::msleep(100); // room for a stray byte to arrive
    }
    EXPECT_EQ(sim.relayBytesAtLeast(static_cast<int>(row.bytes.size())), row.bytes);
    // Only once the board has the bytes: a new Open purges the port, and on a
    // pseudo-terminal that also drops what the board's side has not read yet.
    EXPECT_TRUE(test::opensAgain(sim.relay));
    EXPECT_EQ(boxes.shown, row.shown);
}

// Action 0 adds 20 hex to the relay number: 5 gives 25, and 31, which is 1F hex, gives 3F. Action
// 1 sends the bare number, and action 2 sends it twice, around a box. The number is read from the
// leading digits after blanks and a sign, so "  +12abc" is 12, or 0C hex, and text without such
// digits counts as 0. A number outside 0 to 31 brings a warning and sends nothing; action -1 sends
// nothing and shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, RelayActions,
    ::testing::Values(RelayRow{"OnForOneSecond", "5", 0, "25", {}, true},
                      RelayRow{"SwitchOver", "5", 1, "05", {}, true},
                      RelayRow{"Relay31OnForOneSecond", "31", 0, "3F", {}, true},
                      RelayRow{"UntilClick", "0", 2, "0000", {ClickToStop}, true},
                      RelayRow{"Empty", "", 1, "00", {}, true},
                      RelayRow{"Letter", "x7", 1, "00", {}, true},
                      RelayRow{"LoneSign", "-", 1, "00", {}, true},
                      RelayRow{"BlanksSignDigitsTail", "  +12abc", 1, "0C", {}, true},
                      RelayRow{"Above31", "32", 1, "", {Invalid}, false},
                      RelayRow{"Negative", "-1", 0, "", {Invalid}, false},
                      RelayRow{"Huge", "99999999999999999999", 1, "", {Invalid}, false},
                      RelayRow{"NoActionSelected", "3", -1, "", {}, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RelayTestTest, UntilClickSendsTheSecondByteOnlyAfterTheBox) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    BoardWatchingHandler boxes(&sim);
    EXPECT_TRUE(RelayTest(QStringLiteral("9"), 2, PortRef::device(sim.relay), nullptr));
    // Guards the index below: exactly one Info box must have been shown.
    ASSERT_EQ(boxes.boardAtBox.size(), 1);
    EXPECT_EQ(boxes.boardAtBox[0], "09");
    // Four digits are both bytes; at the box the board held just the first.
    EXPECT_EQ(sim.relayBytesAtLeast(4), "0909");
}

TEST(RelayTestTest, NoBoardIsReportedOnce) {
    BoardWatchingHandler boxes(nullptr);
    const PortRef none = PortRef::device(QStringLiteral("/nonexistent/tty"));
    for (const int action : {0, 1, 2}) {
        // Each action must yield this one warning by itself. For action 2 that also means no
        // click-to-stop box after the failed open.
        boxes.shown.clear();
        EXPECT_FALSE(RelayTest(QStringLiteral("4"), action, none, nullptr));
        EXPECT_EQ(boxes.shown, QStringList{QStringLiteral(u"warning|警告|通信ポートが開けません")})
            << action;
    }
}

} // namespace
} // namespace kiki::device
