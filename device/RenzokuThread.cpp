#include "RenzokuThread.h"

#include "RemoconProtocol.h"
#include "WorkerStart.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace {

// Between two sends to a present unit: the code repeats as fast as the unit takes it.
constexpr int RepeatPauseMs = 1;
// After a send that found no port: a missing unit is tried again without keeping a
// processor core busy.
constexpr int RetryPauseMs = 100;
constexpr int StopLookMs = 10;

} // namespace

TRenzokuSendThread::TRenzokuSendThread(const kiki::device::PortRef& port) : Port(port) {}

TRenzokuSendThread::~TRenzokuSendThread() {
    requestInterruption();
    wait();
    // Running was cleared after the worker's last use of its fields. Reading it shows that
    // order to the thread sanitizer, which cannot see inside QThread::wait.
    static_cast<void>(Running.load());
}

bool TRenzokuSendThread::Start() {
    return kiki::device::startWorker(*this, Running);
}

void TRenzokuSendThread::run() {
    Execute();
}

void TRenzokuSendThread::Execute() {
    // The stop request is looked at only after a complete send: at least one send always
    // takes place and the last one is never cut short.
    for (;;) {
        const QString error = kiki::device::SendRemocon(CodeText, PortIndex, Port);
        LastError = error;
        if (isInterruptionRequested()) {
            break;
        }
        const bool noPort = error == kiki::device::remoconPortErrorText();
        if (!pause(noPort ? RetryPauseMs : RepeatPauseMs)) {
            break;
        }
    }
    Running.store(false);
}

bool TRenzokuSendThread::pause(int ms) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const auto left = deadline.remainingTime();
        if (left <= 0) {
            return !isInterruptionRequested();
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, StopLookMs)));
        if (isInterruptionRequested()) {
            return false;
        }
    }
}
