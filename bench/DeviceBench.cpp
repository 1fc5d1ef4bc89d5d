// The learning unit's exchanges against kikipanel-sim pacing its bytes at 115200 baud:
//   BM_SendExchange    one send (245 bytes on the wire, about 21.3 ms) end to end
//   BM_PortOpenClose   what opening and closing the port cost of that
//   BM_AnswerLatency   from the simulator writing an answer byte to the exchange seeing it
//   BM_LearnIdleCpu    processor time of a learn that waits 10 s for its frame, and how
//                      soon it ends once stopped
//   BM_HeldDownCpu     the held-down test's sender for 5 s: with no unit (retries), and
//                      with a unit at the real line speed (sends per second)
#include "Comm.h"
#include "PortRef.h"
#include "RemoconProtocol.h"
#include "RenzokuThread.h"
#include "SimProcess.h"
#include "StopSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <ctime>
#include <sys/resource.h>

namespace {

using kiki::device::PortRef;
using kiki::test::SimProcess;

constexpr double WireMs = 245 * 10 * 1000.0 / 115200;

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    const auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

std::string code() {
    std::string bytes;
    for (int i = 0; i < kiki::device::LearnedCodeBytes; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return kiki::device::bytesToCodeText(bytes);
}

// Runs f on a worker thread and waits for it.
template <class F> void onWorker(F f) {
    QThread* t = QThread::create(std::move(f));
    t->start();
    t->wait();
    delete t;
}

// range(0): 0 on the UI thread (waits process pending events), 1 on a worker.
void BM_SendExchange(benchmark::State& state) {
    SimProcess sim({"--baud", "115200"});
    if (!sim.ready()) {
        state.SkipWithError("kikipanel-sim did not start");
        return;
    }
    const std::string text = code();
    const PortRef port = PortRef::device(sim.remocon);
    for (auto _ : state) {
        QString error;
        if (state.range(0) == 0) {
            error = kiki::device::SendRemocon(text, 0, port);
        } else {
            onWorker([&] { error = kiki::device::SendRemocon(text, 0, port); });
        }
        if (!error.isEmpty()) {
            state.SkipWithError("send failed");
            break;
        }
    }
    state.counters["wire_ms"] = WireMs;
}
BENCHMARK(BM_SendExchange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a send's time goes besides the wire: opening the port (lock, line settings, purge)
// and closing it (drain, settings put back, lock released), on a worker. Counters in ms.
void BM_PortOpenClose(benchmark::State& state) {
    SimProcess sim({"--baud", "115200"});
    if (!sim.ready()) {
        state.SkipWithError("kikipanel-sim did not start");
        return;
    }
    double openMs = 0, closeMs = 0;
    for (auto _ : state) {
        onWorker([&] {
            kiki::device::TComm comm;
            kiki::device::setLineParameters(comm, 115200, PortRef::device(sim.remocon));
            const double t0 = monotonicSeconds();
            if (!comm.Open()) {
                return;
            }
            const double t1 = monotonicSeconds();
            comm.WriteByte('i');
            // As after an answer: the byte has long left the line.
            QThread::msleep(2);
            const double t2 = monotonicSeconds();
            comm.Close();
            openMs += (t1 - t0) * 1e3;
            closeMs += (monotonicSeconds() - t2) * 1e3;
        });
    }
    // Part of both: QSerialPort's UUCP lock file in /var/lock, made (and synced) on open and
    // removed on close. On a tmpfs /run/lock this costs microseconds, on a disk milliseconds.
    QElapsedTimer lockTimer;
    lockTimer.start();
    constexpr int Locks = 20;
    for (int i = 0; i < Locks; ++i) {
        QLockFile lock(QStringLiteral("/var/lock/LCK..kikipanel-bench"));
        lock.tryLock();
        lock.unlock();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = openMs / n;
    state.counters["close_ms"] = closeMs / n;
    state.counters["lock_file_ms"] = static_cast<double>(lockTimer.nsecsElapsed()) / 1e6 / Locks;
}
BENCHMARK(BM_PortOpenClose)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time of the simulator's last "remocon tx 59" log line, read from offset on.
double lastAnswerTime(const QString& log, qint64& offset) {
    for (int tries = 0; tries < 200; ++tries) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly) && f.seek(offset)) {
            double found = -1;
            while (!f.atEnd()) {
                const QByteArray line = f.readLine();
                if (!line.endsWith('\n')) {
                    break;
                }
                offset += line.size();
                if (line.contains(" remocon tx 59")) {
                    found = line.left(line.indexOf(' ')).toDouble();
                }
            }
            if (found >= 0) {
                return found;
            }
        }
        QThread::usleep(500);
    }
    return -1;
}

// One presence answer: latency from the byte entering the line's far end to awaitAnswer
// returning it. range(0) as above.
void BM_AnswerLatency(benchmark::State& state) {
    SimProcess sim({"--baud", "115200"});
    if (!sim.ready()) {
        state.SkipWithError("kikipanel-sim did not start");
        return;
    }
    qint64 offset = 0;
    double worst = 0;
    for (auto _ : state) {
        double seen = -1;
        int answer = -1;
        const auto exchange = [&] {
            kiki::device::TComm comm;
            comm.SetBaudRate(115200);
            comm.SetDevicePath(sim.remocon);
            comm.SetByteSize(8);
            if (comm.Open()) {
                comm.WriteByte('i');
                answer = kiki::device::awaitAnswer(comm);
                seen = monotonicSeconds();
            }
        };
        if (state.range(0) == 0) {
            exchange();
        } else {
            onWorker(exchange);
        }
        const double sent = lastAnswerTime(sim.logPath(), offset);
        if (answer != 'Y' || sent < 0) {
            state.SkipWithError("no answer");
            break;
        }
        worst = std::max(worst, seen - sent);
        state.SetIterationTime(seen - sent);
    }
    state.counters["worst_us"] = worst * 1e6;
}
BENCHMARK(BM_AnswerLatency)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();

// A learn on its worker with no frame coming for 10 s, then stopped. range(0): 0 the stop is
// the thread's interruption request, looked at every 100 ms (as a worker that only calls
// requestInterruption runs it); 1 a StopSignal, which wakes the wait. stop_ms: from the
// request to the exchange's end.
void BM_LearnIdleCpu(benchmark::State& state) {
    SimProcess sim({"--baud", "115200", "--learn-delay", "-1"});
    if (!sim.ready()) {
        state.SkipWithError("kikipanel-sim did not start");
        return;
    }
    const PortRef port = PortRef::device(sim.remocon);
    const bool woken = state.range(0) == 1;
    double threadCpu = 0, processCpu = 0, wall = 0, stopMs = 0;
    for (auto _ : state) {
        kiki::device::StopSignal stop;
        std::atomic<double> requestedAt{0};
        std::atomic<bool> done{false};
        const double process0 = cpuSeconds(RUSAGE_SELF);
        const double wall0 = monotonicSeconds();
        QThread* worker = QThread::create([&] {
            const double thread0 = cpuSeconds(RUSAGE_THREAD);
            const auto r = woken ? kiki::device::RemoconLearn(port, stop)
                                 : kiki::device::RemoconLearn(port, [] {
                                       return QThread::currentThread()->isInterruptionRequested();
                                   });
            stopMs += (monotonicSeconds() - requestedAt.load()) * 1e3;
            threadCpu += cpuSeconds(RUSAGE_THREAD) - thread0;
            benchmark::DoNotOptimize(r);
            done.store(true);
        });
        worker->start();
        QThread::sleep(10);
        requestedAt.store(monotonicSeconds());
        if (woken) {
            stop.request();
        } else {
            worker->requestInterruption();
        }
        worker->wait();
        delete worker;
        wall += monotonicSeconds() - wall0;
        processCpu += cpuSeconds(RUSAGE_SELF) - process0;
    }
    state.counters["wall_s"] = wall;
    state.counters["thread_cpu_ms"] = threadCpu * 1e3;
    state.counters["process_cpu_ms"] = processCpu * 1e3;
    state.counters["core_percent"] = 100.0 * processCpu / wall;
    state.counters["stop_ms"] = stopMs;
}
BENCHMARK(BM_LearnIdleCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The continuous sender of a held-down test, as the command editor runs it, for 5 s.
// range(0): 0 no unit behind the port (the sender retries), 1 a unit at 115200 baud.
void BM_HeldDownCpu(benchmark::State& state) {
    SimProcess sim({"--baud", "115200"});
    if (!sim.ready()) {
        state.SkipWithError("kikipanel-sim did not start");
        return;
    }
    const bool unit = state.range(0) == 1;
    const PortRef port = PortRef::device(unit ? sim.remocon : QStringLiteral("/nonexistent/tty"));
    double processCpu = 0, wall = 0;
    for (auto _ : state) {
        sim.command("clear", "ok");
        const double process0 = cpuSeconds(RUSAGE_SELF);
        const double wall0 = monotonicSeconds();
        {
            TRenzokuSendThread sender(port);
            sender.CodeText = code();
            sender.Start();
            QThread::sleep(5);
        } // stops after the send under way
        wall += monotonicSeconds() - wall0;
        processCpu += cpuSeconds(RUSAGE_SELF) - process0;
    }
    // Each send is 't', the port byte and 240 code bytes: 484 hex digits in the dump.
    const double sends = static_cast<double>(sim.remoconBytes().size()) / 484;
    state.counters["wall_s"] = wall;
    state.counters["process_cpu_ms"] = processCpu * 1e3;
    state.counters["core_percent"] = 100.0 * processCpu / wall;
    state.counters["sends_per_s"] = sends / wall;
}
BENCHMARK(BM_HeldDownCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
