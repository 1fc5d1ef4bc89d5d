/*
 * Runs the presence, learn and send exchanges with the remote-control unit over a TComm local to
 * each call. An exchange opens the port, writes a command byte and checks the unit's reply through
 * awaitAnswer before going on. Codes travel as 240 raw bytes but are handed to callers as
 * hexadecimal text, so learning ends in bytesToCodeText and sending starts with codeTextToBytes.
 * Failures come back as error texts, and only TestRimocon shows a message.
 */
#include "RemoconProtocol.h"

#include "Comm.h"
#include "MessageBox.h"
#include "StopSignal.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <array>

namespace kiki::device {
namespace {

constexpr uint8_t CmdPresence = 'i';
constexpr uint8_t CmdLearn = 'r';
constexpr uint8_t CmdSend = 't';
constexpr int AnswerAccepted = 'Y';
constexpr char FrameStart = 'S';
constexpr char FrameEnd = 'E';
constexpr int AnswerSent = 'E';
constexpr int FrameBytes = LearnedCodeBytes + 2;
// How long one look for frame bytes blocks before the stop request is asked again.
constexpr int FrameSliceMs = 100;
// The same when the stop request wakes the wait itself.
constexpr int WokenSliceMs = 60'000;
constexpr int32_t RemoconBaudRate = 115200;

// 'A' is 65 and gives 10, '7' is 55 and gives 7. Letters must be upper case, as bytesToCodeText
// writes them.
int digitValue(char c) {
    const int v = static_cast<unsigned char>(c);
    return v >= 'A' ? v - 55 : v - 48;
}

} // namespace

QString remoconPortErrorText() {
    return QStringLiteral(u"リモコンポートが開けません");
}
QString commErrorText() {
    return QStringLiteral(u"通信エラー");
}
QString stoppedText() {
    return QStringLiteral(u"中止されました");
}

// The deadline is fixed once, so a wait that returns early without a byte resumes with only the
// time left. A byte comes back as 0 to 255, which keeps it distinct from -1.
int awaitAnswer(TComm& comm) {
    const QDeadlineTimer deadline(AnswerTimeoutMs);
    while (comm.InQueueCount() < 1) {
        if (deadline.hasExpired() || comm.LineBroken()) {
            return -1;
        }
        comm.WaitForInput(static_cast<int>(deadline.remainingTime()));
    }
    unsigned char b = 0;
    return comm.Read(&b, 1) == 1 ? b : -1;
}

PresenceResult RemoconPresence(const PortRef& port) {
    PresenceResult r;
    TComm comm;
    setLineParameters(comm, RemoconBaudRate, port);
    if (!comm.Open()) {
        return r;
    }
    // Set before the answer is awaited: a port that opens with a silent unit gives opened true and
    // answer -1, which TestRimocon counts as success.
    r.opened = true;
    comm.WriteByte(CmdPresence);
    r.answer = awaitAnswer(comm);
    comm.Close();
    return r;
}

bool TestRimocon(QWidget* parent, const PortRef& port) {
    if (!RemoconPresence(port).opened) {
        MessageBox::warning(parent, remoconPortErrorText(), QStringLiteral(u"警告"));
        return false;
    }
    return true;
}

namespace {

LearnResult learn(const PortRef& port, const std::function<bool()>& stopRequested,
                  const StopSignal* stop) {
    LearnResult r;
    TComm comm;
    setLineParameters(comm, RemoconBaudRate, port);
    if (!comm.Open()) {
        r.error = remoconPortErrorText();
        return r;
    }
    comm.WriteByte(CmdLearn);
    if (awaitAnswer(comm) != AnswerAccepted) {
        r.error = commErrorText();
        return r; // comm closes the port
    }

    // A stop that wakes the wait needs no looks in between; otherwise look every slice.
    const int slice = stop != nullptr && stop->wakesWaits() ? WokenSliceMs : FrameSliceMs;
    std::string frame;
    frame.reserve(FrameBytes);
    for (;;) {
        if (comm.WaitForInput(slice, stop)) {
            std::array<char, FrameBytes> buf{};
            // Never asks for more than the frame still lacks: with 200 of the 242 bytes in, at
            // most 42 are read. This also keeps the read inside buf and lets the size reach
            // FrameBytes exactly.
            const int want =
                std::min(comm.InQueueCount(), FrameBytes - static_cast<int>(frame.size()));
            const int got = comm.Read(buf.data(), want);
            frame.append(buf.data(), static_cast<size_t>(got));
            // Tested before the stop request, so a frame completed in the same look is kept even
            // when a stop has just come in.
            if (frame.size() == FrameBytes) {
                break;
            }
        }
        if (stopRequested()) {
            r.error = stoppedText();
            return r;
        }
        // A unit that went away never completes the frame; without this the wait would
        // last until the user gives up.
        if (comm.LineBroken()) {
            r.error = commErrorText();
            return r;
        }
    }
    comm.Close();

    // The length is already certain here; only the two marker bytes are checked, not the 240
    // between them.
    if (frame.front() != FrameStart || frame.back() != FrameEnd) {
        r.error = commErrorText();
        return r;
    }
    r.code = bytesToCodeText(frame.substr(1, LearnedCodeBytes));
    return r;
}

} // namespace

// Calling an empty std::function would throw, so one is replaced by a function that never asks to
// stop.
LearnResult RemoconLearn(const PortRef& port, const std::function<bool()>& stopRequested) {
    return learn(
        port, stopRequested ? stopRequested : [] { return false; }, nullptr);
}

LearnResult RemoconLearn(const PortRef& port, const StopSignal& stop) {
    return learn(
        port, [&stop] { return stop.requested(); }, &stop);
}

QString SendRemocon(const std::string& codeText, int portIndex, const PortRef& port) {
    // A text longer than 480 characters passes; codeTextToBytes uses just the first 480.
    if (codeText.size() < static_cast<size_t>(LearnedCodeTextLength) || portIndex < 0 ||
        portIndex > 3) {
        return commErrorText();
    }
    TComm comm;
    setLineParameters(comm, RemoconBaudRate, port);
    if (!comm.Open()) {
        return remoconPortErrorText();
    }
    const std::string code = codeTextToBytes(codeText);

    comm.WriteByte(CmdSend);
    if (awaitAnswer(comm) != AnswerAccepted) {
        return commErrorText();
    }
    // Index 0 goes out as the character '1', index 3 as '4'.
    comm.WriteByte(static_cast<uint8_t>('1' + portIndex));
    if (awaitAnswer(comm) != AnswerAccepted) {
        return commErrorText();
    }
    comm.Write(code.data(), static_cast<int>(code.size()));
    // The code bytes are acknowledged with 'E', unlike the two steps before, which get 'Y'.
    if (awaitAnswer(comm) != AnswerSent) {
        return commErrorText();
    }
    comm.Close();
    return {};
}

std::string codeTextToBytes(const std::string& codeText) {
    std::string bytes(LearnedCodeBytes, '\0');
    // The result is 240 bytes long whatever the text's length; the second condition stops before a
    // pair would run past the text, leaving the remaining bytes zero.
    for (size_t i = 0; i < bytes.size() && 2 * i + 1 < codeText.size(); ++i) {
        const int v = 16 * digitValue(codeText[2 * i]) + digitValue(codeText[2 * i + 1]);
        bytes[i] = static_cast<char>(v & 0xFF);
    }
    return bytes;
}

std::string bytesToCodeText(const std::string& bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const char c : bytes) {
        // Without the unsigned step a byte such as 0xAF could be negative as a char and index
        // before Hex; here it gives 'A' then 'F'.
        const auto b = static_cast<unsigned char>(c);
        text.push_back(Hex[b >> 4]);
        text.push_back(Hex[b & 0x0F]);
    }
    return text;
}

} // namespace kiki::device
