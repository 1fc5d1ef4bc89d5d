#include "RelayPort.h"

#include "Comm.h"
#include "MessageBox.h"

#include <algorithm>

namespace kiki::device {

bool SendRelay(int value, const PortRef& port, QWidget* parent) {
    TComm comm;
    comm.SetBaudRate(9600);
    selectPort(comm, port);
    comm.SetParity(0);
    comm.SetStopBits(0);
    comm.SetByteSize(8);
    if (!comm.Open()) {
        MessageBox::warning(parent, QStringLiteral(u"通信ポートが開けません"),
                            QStringLiteral(u"警告"));
        return false;
    }
    comm.WriteByte(static_cast<uint8_t>(value & 0xFF));
    comm.Close();
    return true;
}

long relayNumberOf(const QString& text) {
    constexpr long Limit = 1000000; // far outside 0 to 31 and far from overflow
    qsizetype i = 0;
    const auto isBlank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = std::min(Limit, value * 10 + (text[i].unicode() - u'0'));
        ++i;
    }
    return negative ? -value : value;
}

bool RelayTest(const QString& relayNumberText, int action, const PortRef& port, QWidget* parent) {
    const long number = relayNumberOf(relayNumberText);
    if (number < 0 || number > 31) {
        MessageBox::warning(parent, QStringLiteral(u"リレー番号が不正です"),
                            QStringLiteral(u"警告"));
        return false;
    }
    const int relay = static_cast<int>(number);
    switch (action) {
    case 0:
        return SendRelay(relay + 32, port, parent);
    case 1:
        return SendRelay(relay, port, parent);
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
