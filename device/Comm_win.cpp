// TComm on the Win32 serial API. The port is opened without sharing, so a second opener,
// in this process or another, is refused until Close.
//
// The port is opened for overlapped I/O, so that no call on it blocks beyond a bound of our
// own: a wait is one pending read of a single byte and one WaitForMultipleObjects on its
// event, the stop request's event and the deadline. A stop or the deadline cancels the read
// (CancelIoEx); a line that goes away completes it with an error. Between waits no read is
// pending, and Read and InQueueCount only take bytes the driver already holds.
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

// The overlapped state of the open port; it outlives any operation the driver still holds.
struct TComm::Io {
    OVERLAPPED read{};
    OVERLAPPED write{};
    char byte = 0;        // the single byte a wait's read lands in
    bool reading = false; // that read is pending
    bool lost = false;    // an operation could not be cancelled: the driver may still write here
};

namespace {

// Slice of a wait on the UI thread between two rounds of pending events.
constexpr int UiSliceMs = 5;
// How often a wait looks at a stop request that has no event to wake it.
constexpr int StopLookMs = 100;
// Longest time a write may take to leave our buffer (a stalled driver, not line speed).
constexpr DWORD WriteTimeoutMs = 2000;
// How long a cancelled operation is given to complete before it is given up on.
constexpr DWORD CancelGraceMs = 2000;
// Bytes one read takes from the driver at most.
constexpr DWORD ReadChunk = 512;
// Time granted on top of the wire time of what is still queued when the port closes.
constexpr int64_t DrainMarginNs = 100'000'000;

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

DWORD clampMs(qint64 ms) {
    return static_cast<DWORD>(std::clamp<qint64>(ms, 0, INFINITE - 1));
}

// Waits up to ms for an operation to complete, cancels it if it has not, and gives the
// cancel CancelGraceMs. Returns false when the operation is still pending after that.
bool settle(HANDLE h, OVERLAPPED& ov, DWORD ms) {
    if (WaitForSingleObject(ov.hEvent, ms) == WAIT_OBJECT_0) {
        return true;
    }
    CancelIoEx(h, &ov);
    return WaitForSingleObject(ov.hEvent, CancelGraceMs) == WAIT_OBJECT_0;
}

} // namespace

bool TComm::IsOpen() const {
    return handle_ != nullptr;
}

bool TComm::openOnce(const QString& path) {
    const std::wstring name = deviceName(path);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* no sharing */, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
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
    auto io = std::make_unique<Io>();
    // Manual reset: an event stays set until the next operation starts.
    io->read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    io->write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (io->read.hEvent == nullptr || io->write.hEvent == nullptr) {
        if (io->read.hEvent != nullptr) {
            CloseHandle(io->read.hEvent);
        }
        if (io->write.hEvent != nullptr) {
            CloseHandle(io->write.hEvent);
        }
        CloseHandle(h);
        return false;
    }
    handle_ = h;
    io_ = io.release();
    readAhead_.clear();
    broken_ = false;
    outputDoneByNs_ = 0;
    applyLineSettings();
    return true;
}

void TComm::applyLineSettings() {
    HANDLE h = handleOf(handle_);
    SetupComm(h, 4096, 4096);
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
    // No time-outs: a read waits until its bytes are there. Every wait is bounded by our own
    // deadline and cancel instead, and reads outside a wait ask only for bytes already queued.
    COMMTIMEOUTS t{};
    t.WriteTotalTimeoutConstant = WriteTimeoutMs;
    SetCommTimeouts(h, &t);
    // Whatever arrived before this exchange belongs to no one.
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    DWORD errors = 0;
    ClearCommError(h, &errors, nullptr);
}

void TComm::drainOutput() {
    if (outputDoneByNs_ == 0) {
        return;
    }
    HANDLE h = handleOf(handle_);
    const int64_t charNs = characterNs();
    // What the driver still holds, given its wire time and a margin; never longer. A flush
    // of the port's buffers would wait on the driver without any bound.
    DWORD errors = 0;
    COMSTAT stat{};
    int64_t giveUpAt = steadyNs() + DrainMarginNs;
    if (!broken_ && ClearCommError(h, &errors, &stat)) {
        giveUpAt += int64_t{stat.cbOutQue} * charNs;
        while (stat.cbOutQue > 0) {
            const int64_t left = giveUpAt - steadyNs();
            if (left <= 0) {
                break;
            }
            sleepNs(std::min<int64_t>(left, std::max<int64_t>(stat.cbOutQue * charNs, 1'000'000)));
            if (!ClearCommError(h, &errors, &stat)) {
                break;
            }
        }
    }
    // Adapters that report an empty queue while their own buffer still sends are given the
    // wire time of what was written, and one character more for the transmitter.
    sleepNs(std::min(outputDoneByNs_ + charNs, giveUpAt) - steadyNs());
    outputDoneByNs_ = 0;
}

void TComm::Close() {
    if (handle_ != nullptr) {
        HANDLE h = handleOf(handle_);
        cancelRead();
        // The last bytes leave the line before the port (and its settings) go.
        drainOutput();
        CloseHandle(h);
        handle_ = nullptr;
    }
    if (io_ != nullptr) {
        if (io_->lost) {
            // The driver never gave the operation back: its buffers must stay valid.
            io_ = nullptr;
        } else {
            CloseHandle(io_->read.hEvent);
            CloseHandle(io_->write.hEvent);
            delete io_;
            io_ = nullptr;
        }
    }
    readAhead_.clear();
}

bool TComm::Write(const void* data, int count) {
    if (handle_ == nullptr || count < 0 || io_->lost) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    HANDLE h = handleOf(handle_);
    const int64_t start = steadyNs();
    OVERLAPPED& ov = io_->write;
    ResetEvent(ov.hEvent);
    ov.Offset = ov.OffsetHigh = 0;
    DWORD written = 0;
    bool ok = WriteFile(h, data, static_cast<DWORD>(count), nullptr, &ov) != 0;
    if (ok || GetLastError() == ERROR_IO_PENDING) {
        // Bounded by a stalled driver's limit plus the bytes' own wire time.
        const int64_t wireMs = count * characterNs() / 1'000'000;
        if (!settle(h, ov, clampMs(WriteTimeoutMs + wireMs))) {
            io_->lost = true;
            broken_ = true;
            return false;
        }
        ok = GetOverlappedResult(h, &ov, &written, FALSE) != 0;
    }
    if (written > 0) {
        // The bytes line up behind any still on their way.
        outputDoneByNs_ = std::max(outputDoneByNs_, start) + int64_t{written} * characterNs();
    }
    return ok && written == static_cast<DWORD>(count);
}

DWORD TComm::readQueued(char* out, DWORD max) {
    if (handle_ == nullptr || io_->reading || io_->lost || broken_ || max == 0) {
        return 0;
    }
    HANDLE h = handleOf(handle_);
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(h, &errors, &stat)) {
        broken_ = true;
        return 0;
    }
    const DWORD want = std::min(max, stat.cbInQue);
    if (want == 0) {
        return 0;
    }
    // The bytes are there already, so the read completes at once; settle bounds it all the same.
    OVERLAPPED& ov = io_->read;
    ResetEvent(ov.hEvent);
    ov.Offset = ov.OffsetHigh = 0;
    DWORD got = 0;
    if (!ReadFile(h, out, want, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) {
        broken_ = true;
        return 0;
    }
    if (!settle(h, ov, WriteTimeoutMs)) {
        io_->lost = true;
        broken_ = true;
        return 0;
    }
    if (!GetOverlappedResult(h, &ov, &got, FALSE) && GetLastError() != ERROR_OPERATION_ABORTED) {
        broken_ = true;
    }
    return got;
}

void TComm::takeQueued() {
    char buf[ReadChunk];
    for (;;) {
        const DWORD got = readQueued(buf, sizeof buf);
        readAhead_.append(buf, got);
        if (got < sizeof buf) {
            return;
        }
    }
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
    if (n < count) {
        n += static_cast<int>(readQueued(out + n, static_cast<DWORD>(count - n)));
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

bool TComm::startRead() {
    HANDLE h = handleOf(handle_);
    OVERLAPPED& ov = io_->read;
    ResetEvent(ov.hEvent);
    ov.Offset = ov.OffsetHigh = 0;
    if (ReadFile(h, &io_->byte, 1, nullptr, &ov) || GetLastError() == ERROR_IO_PENDING) {
        io_->reading = true;
        return true;
    }
    // The device went away (an unplugged adapter, a hung-up line).
    broken_ = true;
    return false;
}

void TComm::finishRead(bool wait) {
    if (io_ == nullptr || !io_->reading) {
        return;
    }
    HANDLE h = handleOf(handle_);
    DWORD got = 0;
    if (wait && !settle(h, io_->read, 0)) {
        io_->lost = true;
        io_->reading = false;
        broken_ = true;
        return;
    }
    if (GetOverlappedResult(h, &io_->read, &got, FALSE)) {
        io_->reading = false;
        if (got == 1) {
            readAhead_.push_back(io_->byte);
        } else {
            // With no time-outs a read returns only with its byte; empty means end of line.
            broken_ = true;
        }
        return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE) {
        return;
    }
    io_->reading = false;
    // A cancelled read is the wait's own doing; any other error is a line that went away.
    if (error != ERROR_OPERATION_ABORTED) {
        broken_ = true;
    }
}

void TComm::cancelRead() {
    finishRead(true);
}

bool TComm::WaitForInput(int ms, const StopSignal* stop) {
    if (handle_ == nullptr) {
        return false;
    }
    if (readAhead_.empty()) {
        takeQueued();
    }
    if (!readAhead_.empty()) {
        return true;
    }
    if (broken_ || io_->lost || (stop != nullptr && stop->requested()) || !startRead()) {
        return false;
    }
    const bool ui = onUiThread();
    const QDeadlineTimer deadline(std::max(ms, 0));
    HANDLE events[2] = {io_->read.hEvent, nullptr};
    DWORD count = 1;
    if (stop != nullptr && stop->waitEvent() != nullptr) {
        events[count++] = static_cast<HANDLE>(stop->waitEvent());
    }
    const bool lookForStop = stop != nullptr && count == 1;
    for (;;) {
        qint64 slice = deadline.remainingTime();
        if (ui) {
            slice = std::min<qint64>(slice, UiSliceMs);
        }
        if (lookForStop) {
            slice = std::min<qint64>(slice, StopLookMs);
        }
        const DWORD r = WaitForMultipleObjects(count, events, FALSE, clampMs(slice));
        if (r == WAIT_OBJECT_0) {
            finishRead(false);
            break;
        }
        if (r != WAIT_TIMEOUT) {
            break; // the stop (or a wait that failed)
        }
        if (ui) {
            QCoreApplication::processEvents();
        }
        if (deadline.hasExpired() || (stop != nullptr && stop->requested())) {
            break;
        }
    }
    // A byte that came while the read was being cancelled is kept.
    cancelRead();
    if (!readAhead_.empty()) {
        takeQueued();
    }
    return !readAhead_.empty();
}

} // namespace kiki::device
