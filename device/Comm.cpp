#include "Comm.h"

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
#include <unistd.h>

namespace kiki::device {
namespace {

// Slice of a wait on the UI thread between two rounds of pending events.
constexpr int UiSliceMs = 5;
// Longest time a write may take to leave our buffer (a stalled driver, not line speed).
constexpr int WriteTimeoutMs = 2000;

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
    if (!serial->open(QIODevice::ReadWrite)) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    serial_ = std::move(serial);
    broken_ = false;
    applyLineSettings();
    return true;
}

void TComm::applyLineSettings() {
    serial_->setBaudRate(BaudRate);
    const int bits = ByteSize & 0xFF;
    if (bits >= 5 && bits <= 8) {
        serial_->setDataBits(static_cast<QSerialPort::DataBits>(bits));
    }
    serial_->setParity(parityOf(Parity));
    serial_->setStopBits(stopBitsOf(StopBits));
    serial_->setFlowControl(QSerialPort::NoFlowControl);
    // Whatever arrived before this exchange belongs to no one.
    serial_->clear(QSerialPort::AllDirections);
    // A pseudo-terminal has no modem lines and refuses these; the devices only need them
    // where they exist.
    serial_->setDataTerminalReady(true);
    serial_->setRequestToSend(true);
    serial_->clearError();
}

void TComm::Close() {
    if (serial_) {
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
    const qint64 queued = serial_->write(static_cast<const char*>(data), count);
    if (queued != count) {
        return false;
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

bool TComm::WaitForInput(int ms) {
    if (!serial_) {
        return false;
    }
    if (serial_->bytesAvailable() > 0) {
        return true;
    }
    const bool ui = onUiThread();
    const QDeadlineTimer deadline(std::max(ms, 0));
    while (!broken_) {
        const qint64 left = deadline.remainingTime();
        int slice = static_cast<int>(left);
        if (ui) {
            slice = std::min(slice, UiSliceMs);
        }
        serial_->clearError();
        const bool ready = serial_->waitForReadyRead(slice);
        if (!ready) {
            const auto e = serial_->error();
            if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) {
                broken_ = true;
            }
            // A hung-up tty reads as end of file without an error code on some drivers.
            pollfd p{lockFd_, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                broken_ = true;
            }
        }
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

} // namespace kiki::device
