#include "StopSignal.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kiki::device {

StopSignal::StopSignal() {
#ifndef Q_OS_WIN
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        readEnd_ = fds[0];
        writeEnd_ = fds[1];
    }
#endif
}

StopSignal::~StopSignal() {
#ifndef Q_OS_WIN
    if (readEnd_ >= 0) {
        ::close(readEnd_);
        ::close(writeEnd_);
    }
#endif
}

void StopSignal::request() {
    requested_.store(true);
#ifndef Q_OS_WIN
    if (writeEnd_ >= 0) {
        const char c = 1;
        // A full pipe already wakes every wait; nothing more to do then.
        [[maybe_unused]] const ssize_t n = ::write(writeEnd_, &c, 1);
    }
#endif
}

} // namespace kiki::device
