#include "StopSignal.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kiki::device {

StopSignal::StopSignal() {
#ifdef Q_OS_WIN
    // Manual reset: once set it wakes every wait that comes after, as the flag does.
    event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
#else
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        readEnd_ = fds[0];
        writeEnd_ = fds[1];
    }
#endif
}

StopSignal::~StopSignal() {
#ifdef Q_OS_WIN
    if (event_ != nullptr) {
        ::CloseHandle(static_cast<HANDLE>(event_));
    }
#else
    if (readEnd_ >= 0) {
        ::close(readEnd_);
        ::close(writeEnd_);
    }
#endif
}

void StopSignal::request() {
    requested_.store(true);
#ifdef Q_OS_WIN
    if (event_ != nullptr) {
        ::SetEvent(static_cast<HANDLE>(event_));
    }
#else
    if (writeEnd_ >= 0) {
        const char c = 1;
        // A full pipe already wakes every wait; nothing more to do then.
        [[maybe_unused]] const ssize_t n = ::write(writeEnd_, &c, 1);
    }
#endif
}

} // namespace kiki::device
