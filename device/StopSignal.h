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

    // What a wait watches besides the port: readable once the stop is requested (POSIX);
    // -1 where waits cannot watch it and look at requested() every 100 ms instead.
    int waitHandle() const { return readEnd_; }

private:
    std::atomic<bool> requested_{false};
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

} // namespace kiki::device
