// TComm on the Win32 serial API. The port is opened without sharing, so a second opener,
// in this process or another, is refused until Close. Waits are blocking reads with
// timeouts: a read returns as soon as one byte is there, and what a wait took in waits in
// readAhead_ for Read.
#include "Comm.h"

#include "StopSignal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <climits>

#include <windows.h>

namespace kiki::device {
namespace {

// Slice of a wait on the UI thread between two rounds of pending events.
constexpr int UiSliceMs = 5;
// How often a wait looks at a stop request: a read with a timeout cannot be woken by it.
constexpr int StopLookMs = 100;
// Longest time a write may take to leave our buffer (a stalled driver, not line speed).
constexpr DWORD WriteTimeoutMs = 2000;
// Bytes one read takes from the driver at most.
constexpr DWORD ReadChunk = 512;

bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

HANDLE handleOf(void* h) {
    return static_cast<HANDLE>(h);
}

// "COM10" and above exist only in the device namespace; "\\.\COM3" works for every number.
std::wstring deviceName(const QString& path) {
    static const QRegularExpression comName(QStringLiteral("^COM[0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString name = comName.match(path).hasMatch() ? QStringLiteral("\\\\.\\") + path : path;
    return name.toStdWString();
}

// ms > 0: a read waits at most ms in all. 0: a read returns at once with what is there.
// Windows also offers "wait for the first byte, then return", but Wine ignores it and
// always waits the whole time, so waits read a single byte and then take the rest.
bool setReadTimeout(HANDLE h, DWORD ms) {
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = ms > 0 ? 0 : MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = ms;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = WriteTimeoutMs;
    return SetCommTimeouts(h, &t) != 0;
}

} // namespace

bool TComm::IsOpen() const {
    return handle_ != nullptr;
}

bool TComm::openOnce(const QString& path) {
    const std::wstring name = deviceName(path);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* no sharing */, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A file or a pipe of that name is no serial port.
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!GetCommState(h, &probe)) {
        CloseHandle(h);
        return false;
    }
    handle_ = h;
    readAhead_.clear();
    broken_ = false;
    applyLineSettings();
    return true;
}

void TComm::applyLineSettings() {
    HANDLE h = handleOf(handle_);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = static_cast<DWORD>(BaudRate);
    const int bits = ByteSize & 0xFF;
    if (bits >= 5 && bits <= 8) {
        dcb.ByteSize = static_cast<BYTE>(bits);
    }
    // TComm's codes are those of the DCB: parity 0..4 none, odd, even, mark, space;
    // stop bits 0..2 one, one and a half, two.
    const int parity = Parity & 0xFF;
    dcb.Parity = static_cast<BYTE>(parity <= SPACEPARITY ? parity : NOPARITY);
    dcb.fParity = dcb.Parity != NOPARITY;
    const int stop = StopBits & 0xFF;
    dcb.StopBits = static_cast<BYTE>(stop <= TWOSTOPBITS ? stop : ONESTOPBIT);
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(h, &dcb)) {
        // A port without modem lines refuses DTR and RTS; the devices only need them where
        // they exist, so set the line without them and try to raise them on their own.
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        SetCommState(h, &dcb);
        EscapeCommFunction(h, SETDTR);
        EscapeCommFunction(h, SETRTS);
    }
    setReadTimeout(h, 0);
    // Whatever arrived before this exchange belongs to no one.
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    DWORD errors = 0;
    ClearCommError(h, &errors, nullptr);
}

void TComm::Close() {
    if (handle_ != nullptr) {
        HANDLE h = handleOf(handle_);
        // The last bytes leave the line before the port (and its settings) go.
        FlushFileBuffers(h);
        CloseHandle(h);
        handle_ = nullptr;
    }
    readAhead_.clear();
}

bool TComm::Write(const void* data, int count) {
    if (handle_ == nullptr || count < 0) {
        return false;
    }
    // One synchronous write, bounded by the port's write timeout.
    DWORD written = 0;
    return WriteFile(handleOf(handle_), data, static_cast<DWORD>(count), &written, nullptr) &&
           written == static_cast<DWORD>(count);
}

int TComm::Read(void* buffer, int count) {
    if (handle_ == nullptr || count <= 0) {
        return 0;
    }
    char* out = static_cast<char*>(buffer);
    const size_t fromAhead = std::min(readAhead_.size(), static_cast<size_t>(count));
    std::copy_n(readAhead_.data(), fromAhead, out);
    readAhead_.erase(0, fromAhead);
    int n = static_cast<int>(fromAhead);
    if (n < count && !broken_) {
        DWORD got = 0;
        if (ReadFile(handleOf(handle_), out + n, static_cast<DWORD>(count - n), &got, nullptr)) {
            n += static_cast<int>(got);
        } else {
            broken_ = true;
        }
    }
    return n;
}

int TComm::InQueueCount() {
    if (handle_ == nullptr) {
        return 0;
    }
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(handleOf(handle_), &errors, &stat)) {
        broken_ = true;
        stat.cbInQue = 0;
    }
    const qint64 total = static_cast<qint64>(readAhead_.size()) + stat.cbInQue;
    return static_cast<int>(std::min<qint64>(total, INT_MAX));
}

bool TComm::WaitForInput(int ms, const StopSignal* stop) {
    if (handle_ == nullptr) {
        return false;
    }
    if (!readAhead_.empty()) {
        return true;
    }
    const bool ui = onUiThread();
    const QDeadlineTimer deadline(std::max(ms, 0));
    HANDLE h = handleOf(handle_);
    while (!broken_ && (stop == nullptr || !stop->requested())) {
        int slice = static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT_MAX));
        if (ui) {
            slice = std::min(slice, UiSliceMs);
        }
        if (stop != nullptr) {
            slice = std::min(slice, StopLookMs);
        }
        char first = 0;
        DWORD got = 0;
        if (!setReadTimeout(h, static_cast<DWORD>(std::max(slice, 0))) ||
            !ReadFile(h, &first, 1, &got, nullptr) || !setReadTimeout(h, 0)) {
            // The device went away (an unplugged adapter, a hung-up line).
            broken_ = true;
        }
        if (got == 1) {
            readAhead_.push_back(first);
            char rest[ReadChunk];
            DWORD more = 0;
            if (ReadFile(h, rest, sizeof rest, &more, nullptr)) {
                readAhead_.append(rest, more);
            }
        } else {
            // A line that hung up reads as nothing at all; only the error state tells.
            DWORD errors = 0;
            if (!ClearCommError(h, &errors, nullptr)) {
                broken_ = true;
            }
        }
        if (ui) {
            QCoreApplication::processEvents();
        }
        if (!readAhead_.empty()) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
    }
    return false;
}

} // namespace kiki::device
