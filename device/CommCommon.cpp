// The parts of TComm that every platform shares; the line itself is in Comm.cpp (POSIX)
// and Comm_win.cpp (Windows).
#include "Comm.h"

#include "PortRef.h"
#include "SettingsStore.h"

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
