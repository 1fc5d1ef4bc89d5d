#include "WorkerStart.h"

namespace kiki::device {

namespace {

std::atomic<int> refusalsLeft{0};

bool takeRefusal() {
    int left = refusalsLeft.load();
    while (left > 0) {
        if (refusalsLeft.compare_exchange_weak(left, left - 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool startWorker(QThread& thread, std::atomic<bool>& running) {
    running.store(true);
    if (!takeRefusal()) {
        thread.start();
    }
    // QThread::start reports a refused thread only as a warning: a thread that came into
    // being is running now or, when it was quick, has already finished.
    if (thread.isRunning() || thread.isFinished()) {
        return true;
    }
    running.store(false);
    return false;
}

void injectWorkerStartFailures(int count) {
    refusalsLeft.store(count);
}

} // namespace kiki::device
