#pragma once
// A stop request that wakes a waiting exchange at once. A learn waits for its frame as long
// as the user needs; with a StopSignal it sleeps until a byte arrives or the stop comes,
// instead of waking every 100 ms to look at a flag. request() may be called from any thread
// and from a signal handler.
#include <atomic>

namespace kiki::device {

class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void request();
    bool requested() const { return requested_.load(); }

    // What a wait watches besides the port, set once the stop is requested: a pipe's read
    // end that becomes readable (POSIX; -1 elsewhere), a manual-reset event (Windows, as a
    // HANDLE; null elsewhere).
    int waitHandle() const { return readEnd_; }
    void* waitEvent() const { return event_; }
    // False when neither could be made: waits then look at requested() every 100 ms.
    bool wakesWaits() const { return readEnd_ >= 0 || event_ != nullptr; }

private:
    std::atomic<bool> requested_{false};
    int readEnd_ = -1;
    int writeEnd_ = -1;
    void* event_ = nullptr;
};

} // namespace kiki::device
