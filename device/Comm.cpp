#include "Comm.h"

#include "StopSignal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QThread>
#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kiki::device {
namespace {

// Slice of a wait on the UI thread between two rounds of pending events.
constexpr int UiSliceMs = 5;
// Longest time a write may take to leave our buffer (a stalled driver, not line speed).
constexpr int WriteTimeoutMs = 2000;
// How often a wait looks at a stop request it cannot be woken by.
constexpr int StopLookMs = 100;

bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

QSerialPort::Parity parityOf(int16_t code) {
    switch (code & 0xFF) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits stopBitsOf(int16_t code) {
    switch (code & 0xFF) {
    case 1:
        return QSerialPort::OneAndHalfStop;
    case 2:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}

} // namespace

bool TComm::IsOpen() const {
    return serial_ != nullptr;
}

bool TComm::openOnce(const QString& path) {
    // The node itself, so that a link and its target share one lock (and one lock file
    // name inside QSerialPort).
    const QString node = QFileInfo(path).canonicalFilePath();
    if (node.isEmpty()) {
        return false;
    }
    // QSerialPort's TIOCEXCL does not hold against root, and its lock file only against
    // programs that look for it; a flock on the node holds against every other open.
    const QByteArray nodeName = QFile::encodeName(node);
    const int fd = ::open(nodeName.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    auto serial = std::make_unique<QSerialPort>(node);
    configure(*serial);
    if (!serial->open(QIODevice::ReadWrite)) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    serial_ = std::move(serial);
    broken_ = false;
    outputDoneByNs_ = 0;
    applyLineSettings();
    return true;
}

void TComm::configure(QSerialPort& serial) const {
    // Given before the port opens, the settings go to the driver in one pass as it opens,
    // rather than the defaults first and then each setting on its own.
    serial.setBaudRate(BaudRate);
    const int bits = ByteSize & 0xFF;
    if (bits >= 5 && bits <= 8) {
        serial.setDataBits(static_cast<QSerialPort::DataBits>(bits));
    }
    serial.setParity(parityOf(Parity));
    serial.setStopBits(stopBitsOf(StopBits));
    serial.setFlowControl(QSerialPort::NoFlowControl);
}

void TComm::applyLineSettings() {
    // Whatever arrived before this exchange belongs to no one.
    serial_->clear(QSerialPort::AllDirections);
    // A pseudo-terminal has no modem lines and refuses these; the devices only need them
    // where they exist.
    serial_->setDataTerminalReady(true);
    serial_->setRequestToSend(true);
    serial_->clearError();
}

void TComm::drainOutput() {
    if (outputDoneByNs_ == 0) {
        return;
    }
    const int64_t giveUpAt = steadyNs() + int64_t{WriteTimeoutMs} * 1'000'000;
    // What the driver still holds; tcdrain alone could block for good on a stalled driver.
    const int fd = static_cast<int>(serial_->handle());
    int queued = 0;
    bool known = false;
    while (!broken_ && ::ioctl(fd, TIOCOUTQ, &queued) == 0) {
        known = true;
        if (queued <= 0) {
            break;
        }
        const int64_t left = giveUpAt - steadyNs();
        if (left <= 0) {
            ::tcflush(fd, TCOFLUSH);
            break;
        }
        sleepNs(std::min<int64_t>(left, std::max<int64_t>(queued * characterNs(), 100'000)));
    }
    // Now only the transmitter itself may hold a character.
    if (!broken_ && (!known || queued <= 0)) {
        while (::tcdrain(fd) != 0 && errno == EINTR) {
        }
    }
    // Adapters that report an empty queue while their own buffer still sends (many USB
    // ones, and every pseudo-terminal) are given the wire time of what was written, and one
    // character more for the transmitter.
    sleepNs(std::min(outputDoneByNs_ + characterNs(), giveUpAt) - steadyNs());
    outputDoneByNs_ = 0;
}

void TComm::Close() {
    if (serial_) {
        drainOutput();
        serial_->close();
        serial_.reset();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_); // also releases the flock
        lockFd_ = -1;
    }
}

bool TComm::Write(const void* data, int count) {
    if (!serial_ || count < 0) {
        return false;
    }
    const int64_t start = steadyNs();
    const qint64 queued = serial_->write(static_cast<const char*>(data), count);
    if (queued != count) {
        return false;
    }
    if (count > 0) {
        // The bytes line up behind any still on their way.
        outputDoneByNs_ = std::max(outputDoneByNs_, start) + count * characterNs();
    }
    const QDeadlineTimer deadline(WriteTimeoutMs);
    while (serial_->bytesToWrite() > 0) {
        if (!serial_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
    }
    return serial_->bytesToWrite() == 0;
}

int TComm::Read(void* buffer, int count) {
    if (!serial_ || count <= 0) {
        return 0;
    }
    const qint64 n = serial_->read(static_cast<char*>(buffer), count);
    return n > 0 ? static_cast<int>(n) : 0;
}

int TComm::InQueueCount() {
    if (!serial_) {
        return 0;
    }
    if (serial_->bytesAvailable() == 0 && !broken_) {
        serial_->clearError();
        if (!serial_->waitForReadyRead(0)) {
            const auto e = serial_->error();
            if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) {
                broken_ = true;
            }
        }
    }
    return static_cast<int>(std::min<qint64>(serial_->bytesAvailable(), INT32_MAX));
}

bool TComm::WaitForInput(int ms, const StopSignal* stop) {
    if (!serial_) {
        return false;
    }
    if (serial_->bytesAvailable() > 0) {
        return true;
    }
    const bool ui = onUiThread();
    const QDeadlineTimer deadline(std::max(ms, 0));
    while (!broken_ && (stop == nullptr || !stop->requested())) {
        int slice = static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT32_MAX));
        if (ui) {
            slice = std::min(slice, UiSliceMs);
        }
        if (stop != nullptr && stop->waitHandle() < 0) {
            slice = std::min(slice, StopLookMs);
        }
        waitOnce(slice, stop);
        if (ui) {
            QCoreApplication::processEvents();
        }
        if (serial_ && serial_->bytesAvailable() > 0) {
            return true;
        }
        if (!serial_ || deadline.hasExpired()) {
            return false;
        }
    }
    return false;
}

void TComm::waitOnce(int ms, const StopSignal* stop) {
    // One blocking call per look: a wait that lasts minutes must not cost a processor
    // anything between its looks.
    pollfd fds[2] = {{static_cast<int>(serial_->handle()), POLLIN, 0},
                     {stop != nullptr ? stop->waitHandle() : -1, POLLIN, 0}};
    if (::poll(fds, 2, ms) <= 0) {
        return;
    }
    const bool hungUp = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if ((fds[0].revents & POLLIN) != 0 || hungUp) {
        // Into the port's own buffer, where Read and InQueueCount find it.
        serial_->clearError();
        if (!serial_->waitForReadyRead(0)) {
            const auto e = serial_->error();
            broken_ = e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
        }
    }
    // A hung-up tty reads as end of file without an error code on some drivers.
    if (hungUp && serial_->bytesAvailable() == 0) {
        broken_ = true;
    }
}

} // namespace kiki::device
