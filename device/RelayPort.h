#pragma once
// The relay board (9600 baud, 8N1): one byte per command, no answer. Relay n (0 to 31)
// switches over on the byte n, and on for one second on n + 32.
#include "PortRef.h"

#include <QString>
#include <optional>

class QWidget;

namespace kiki::device {

// Opens the board's port, writes the low 8 bits of value and closes it. When the port
// cannot be opened it shows "通信ポートが開けません" (caption "警告") and returns false.
bool SendRelay(int value, const PortRef& port, QWidget* parent);

// The relay number of an edit's text, read like atol: leading blanks, an optional sign,
// then the leading digits; no digits give 0. Far out-of-range values saturate.
long relayNumberOf(const QString& text);

// The relay number as a person types it in the command editor's field or the CLI's option
// (nothing reads as 0, full-width digits as digits), or nothing when it is no number from 0
// to 31; and the refusal of one that is not.
std::optional<int> relayNumberInField(const QString& shown);
QString relayNumberRefusedText();

// The command editor's relay test. action: 0 on for one second, 1 switch over, 2 switch
// over until the user dismisses "クリックすると停止", then switch back; any other value
// (no item selected) does nothing. A number outside 0 to 31 shows "リレー番号が不正です".
// Returns true when every byte of the action was sent.
bool RelayTest(const QString& relayNumberText, int action, const PortRef& port, QWidget* parent);

} // namespace kiki::device
