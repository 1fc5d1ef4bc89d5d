#pragma once
// Starting a worker thread. The system may refuse to create the thread (no memory, a limit
// on threads); whoever waits for the worker's Running flag must then not wait for ever.
#include <QThread>
#include <atomic>

namespace kiki::device {

// Sets running, then starts the thread. When the thread could not be created, running is
// cleared again and the result is false.
bool startWorker(QThread& thread, std::atomic<bool>& running);

// A test hook in the spirit of a failing device: the next `count` starts are refused the
// way the system refuses to create a thread.
void injectWorkerStartFailures(int count);

} // namespace kiki::device
