// The parts of TComm that every platform shares; the line itself is in Comm.cpp (POSIX)
// and Comm_win.cpp (Windows).
#include "Comm.h"

#include "PortRef.h"
#include "SettingsStore.h"

#include <QThread>
#include <chrono>

#ifndef _WIN32
#include <QSerialPort>
#endif

namespace kiki::device {
namespace {

constexpr int OpenAttempts = 5;
// Longest decimal port number that fits the "COMnnnn" device name.
constexpr int32_t LargestPort = 9999;

} // namespace

TComm::TComm() = default;

TComm::~TComm() {
    Close();
}

QString TComm::DevicePath() const {
    if (!devicePath_.isEmpty()) {
        return devicePath_;
    }
    if (Port < 1 || Port > LargestPort) {
        return {};
    }
    return settings::serialDevicePath(Port);
}

bool TComm::Open() {
    Close();
    const QString path = DevicePath();
    if (path.isEmpty()) {
        return false;
    }
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        if (openOnce(path)) {
            return true;
        }
    }
    return false;
}

int64_t TComm::steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TComm::sleepNs(int64_t ns) {
    if (ns > 0) {
        QThread::usleep(static_cast<unsigned long>((ns + 999) / 1000));
    }
}

int64_t TComm::characterNs() const {
    if (BaudRate <= 0) {
        return 0;
    }
    const int data = (ByteSize & 0xFF) >= 5 && (ByteSize & 0xFF) <= 8 ? (ByteSize & 0xFF) : 8;
    const int parity = (Parity & 0xFF) != 0 ? 1 : 0;
    // In half bits, for one and a half stop bits.
    const int stopHalves = (StopBits & 0xFF) == 1 ? 3 : (StopBits & 0xFF) == 2 ? 4 : 2;
    const int64_t halfBits = 2 * (1 + data + parity) + stopHalves;
    return halfBits * 500'000'000LL / BaudRate;
}

bool TComm::WriteByte(uint8_t byte) {
    const char c = static_cast<char>(byte);
    return Write(&c, 1);
}

void setLineParameters(TComm& comm, int32_t baudRate, const PortRef& ref) {
    comm.SetBaudRate(baudRate);
    comm.SetPort(ref.com);
    comm.SetDevicePath(ref.path);
    comm.SetParity(0);
    comm.SetStopBits(0);
    comm.SetByteSize(8);
}

} // namespace kiki::device
