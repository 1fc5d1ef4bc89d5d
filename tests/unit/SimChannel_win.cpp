// The simulator under Wine: a TCP connection to tests/wine/sim-session on the Linux side.
// The first line carries the arguments, separated by tabs; the rest is the simulator's own
// input and output, its device paths given as COM port names.
#include "SimChannel.h"

#include <QDeadlineTimer>
#include <QtGlobal>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace kiki::test {
namespace {

constexpr std::uintptr_t NoSocket = ~std::uintptr_t(0);

SOCKET sock(std::uintptr_t s) {
    return static_cast<SOCKET>(s);
}

} // namespace

bool SimChannel::start(const QString&, const QStringList& args) {
    const int port = qEnvironmentVariableIntValue("KIKI_SIM_HOST");
    if (port <= 0) {
        qWarning("KIKI_SIM_HOST is not set: run the tests through scripts/wine-run, which "
                 "starts the simulator on the Linux side");
        return false;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        return false;
    }
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        closesocket(s);
        return false;
    }
    socket_ = static_cast<std::uintptr_t>(s);
    write(args.join(QLatin1Char('\t')).toUtf8() + '\n');
    return true;
}

void SimChannel::write(const QByteArray& data) {
    if (socket_ == NoSocket) {
        return;
    }
    qsizetype done = 0;
    while (done < data.size()) {
        const int n =
            ::send(sock(socket_), data.constData() + done, static_cast<int>(data.size() - done), 0);
        if (n <= 0) {
            return;
        }
        done += n;
    }
}

bool SimChannel::canReadLine() const {
    return buffer_.contains('\n');
}

QByteArray SimChannel::readLine() {
    const qsizetype end = buffer_.indexOf('\n');
    const qsizetype n = end < 0 ? buffer_.size() : end + 1;
    const QByteArray line = buffer_.left(n);
    buffer_.remove(0, n);
    return line;
}

bool SimChannel::waitForReadyRead(int ms) {
    if (socket_ == NoSocket) {
        return false;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sock(socket_), &readable);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (::select(0, &readable, nullptr, nullptr, &tv) <= 0) {
        return false;
    }
    char buf[4096];
    const int n = ::recv(sock(socket_), buf, sizeof buf, 0);
    if (n <= 0) {
        return false;
    }
    buffer_.append(buf, n);
    return true;
}

void SimChannel::finish() {
    if (socket_ == NoSocket) {
        return;
    }
    write("quit\n");
    // The session ends the simulator when the connection closes; wait for that so that the
    // next test does not meet this one's simulator.
    ::shutdown(sock(socket_), SD_SEND);
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired() && waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    closesocket(sock(socket_));
    socket_ = NoSocket;
    WSACleanup();
}

} // namespace kiki::test
