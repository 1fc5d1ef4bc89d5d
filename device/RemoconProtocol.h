#pragma once
// The three exchanges with the learning remote-control unit (115200 baud, 8N1): the
// presence test 'i', the learn exchange 'r' and the send of one code 't'. Each one opens
// its own port, runs and closes the port on every path.
#include "PortRef.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kiki::device {

class StopSignal;
class TComm;

// Error texts of the exchanges; an empty text means success.
QString remoconPortErrorText(); // "リモコンポートが開けません"
QString commErrorText();        // "通信エラー"
QString stoppedText();          // "中止されました"

inline constexpr int LearnedCodeBytes = 240;
inline constexpr int LearnedCodeTextLength = 2 * LearnedCodeBytes;
inline constexpr int AnswerTimeoutMs = 1000;

struct PresenceResult {
    bool opened = false;
    int answer = -1; // the unit's answer byte, -1 when none came within the deadline
};

// Presence test: opens the port, sends 'i', awaits one answer byte, closes.
PresenceResult RemoconPresence(const PortRef& port);

// The main window's "テスト": the presence test, showing "リモコンポートが開けません"
// (caption "警告") when the port cannot be opened; nothing else is shown. Returns whether
// the port opened.
bool TestRimocon(QWidget* parent, const PortRef& port);

struct LearnResult {
    QString error;    // empty on success
    std::string code; // 480 upper-case hexadecimal digits on success
};

// The learn exchange: 'r', answer 'Y', then a frame of 'S' + 240 bytes + 'E' with no time
// limit. stopRequested is asked after every look at the port that did not complete the
// frame; true ends the exchange with "中止されました".
LearnResult RemoconLearn(const PortRef& port, const std::function<bool()>& stopRequested);
// The same with a stop that wakes the wait at once: between the bytes of the unit the
// exchange sleeps, with no look every 100 ms.
LearnResult RemoconLearn(const PortRef& port, const StopSignal& stop);

// Sends one learned code (its 480-character text) through output port portIndex (0 to 3):
// 't', the port byte '1' to '4', the 240 code bytes, each answered in time. Returns the
// error text. A shorter text or an index outside 0 to 3 is refused with "通信エラー"
// before the port is opened.
QString SendRemocon(const std::string& codeText, int portIndex, const PortRef& port);

// The 240 bytes of a code text, digit by digit as the unit expects them ("0AFF" gives
// 0x0A 0xFF). The text must hold at least 480 characters.
std::string codeTextToBytes(const std::string& codeText);
// "%02X" of each byte.
std::string bytesToCodeText(const std::string& bytes);

// One answer byte: waits until a byte is waiting or AnswerTimeoutMs after the write that
// preceded it; -1 when none came. Reads exactly one byte.
int awaitAnswer(TComm& comm);

} // namespace kiki::device
