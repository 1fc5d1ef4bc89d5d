/*
 * Turns relay commands into single bytes on a serial port that is opened and closed for each byte.
 * RelayTest checks the number read by relayNumberOf, then builds its actions from one or two
 * SendRelay calls; relayNumberInField is the stricter reading for typed input.
 */
#include "RelayPort.h"

#include "Atol.h"
#include "Comm.h"
#include "MessageBox.h"
#include "NumberText.h"

#include <algorithm>

namespace kiki::device {

bool SendRelay(int value, const PortRef& port, QWidget* parent) {
    TComm comm;
    setLineParameters(comm, 9600, port);
    if (!comm.Open()) {
        MessageBox::warning(parent, QStringLiteral(u"通信ポートが開けません"),
                            QStringLiteral(u"警告"));
        return false;
    }
    comm.WriteByte(static_cast<uint8_t>(value & 0xFF));
    comm.Close();
    return true;
}

// The clamp makes the 64-bit value fit a long of any size while keeping it outside 0 to 31, so a
// huge number is still refused.
long relayNumberOf(const QString& text) {
    // Only ASCII blanks, signs and digits count, so the UTF-8 form reads the same.
    return static_cast<long>(
        std::clamp<int64_t>(atolSaturated(text.toUtf8().toStdString()), -1000000, 1000000));
}

std::optional<int> relayNumberInField(const QString& shown) {
    if (shown.trimmed().isEmpty()) {
        return 0;
    }
    // Typed with Japanese input on, "３" is the digit 3.
    return parseNumberText(shown, 0, 31);
}

QString relayNumberRefusedText() {
    return QStringLiteral(u"リレー番号が不正です。") +
           numberRangeMessage(QStringLiteral(u"リレー番号"), 0, 31);
}

bool RelayTest(const QString& relayNumberText, int action, const PortRef& port, QWidget* parent) {
    const long number = relayNumberOf(relayNumberText);
    if (number < 0 || number > 31) {
        MessageBox::warning(parent, QStringLiteral(u"リレー番号が不正です"),
                            QStringLiteral(u"警告"));
        return false;
    }
    // For relay 5, action 0 sends 37 and action 1 sends 5.
    const int relay = static_cast<int>(number);
    switch (action) {
    case 0:
        return SendRelay(relay + 32, port, parent);
    case 1:
        return SendRelay(relay, port, parent);
    // The same byte goes out twice, the second undoing the first. If the first send fails, no
    // message is shown and nothing is left to undo.
    case 2:
        if (!SendRelay(relay, port, parent)) {
            return false;
        }
        MessageBox::info(parent, QStringLiteral(u"クリックすると停止"), QString());
        return SendRelay(relay, port, parent);
    default:
        return false;
    }
}

} // namespace kiki::device
