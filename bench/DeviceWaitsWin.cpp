// Figures of the device waits on Windows, against kikipanel-sim: how soon a stop ends a
// learn, how soon a unit that hangs up mid-frame is seen, and what an idle learn costs the
// process. Under Wine run it through scripts/wine-run --sim (the simulator on the Linux
// side):
//
//   scripts/wine-run --path QTBIN --path RUNTIME --sim build/default/tools/sim/kikipanel-sim
//       -- build/windows/device_waits_win.exe [IDLE_SECONDS]
//
// (one command line; the folders are those of the tests' command, ctest -V -N).
//
// Prints one line per figure. Not a test: it asserts nothing and CTest does not run it.
#include "RemoconProtocol.h"
#include "SimProcess.h"
#include "StopSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <windows.h>

using kiki::device::LearnResult;
using kiki::device::PortRef;
using kiki::device::StopSignal;
using kiki::test::SimProcess;

namespace {

double processCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return 0;
    }
    auto ms = [](const FILETIME& f) {
        return ((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) /
               10'000.0;
    };
    return ms(kernel) + ms(user);
}

struct Run {
    LearnResult result;
    double stopMs = -1;   // from the stop request to the exchange's end
    double totalMs = 0;   // from the start to the exchange's end
    double cpuMs = 0;     // the process's processor time while the exchange ran
    double idleCpuMs = 0; // the same over the idle part only (before the stop)
    double idleMs = 0;
};

// A learn on a worker with a StopSignal, as the learning dialog runs it; stopAfterMs < 0
// lets it end by itself.
Run learn(const PortRef& port, int stopAfterMs) {
    Run run;
    StopSignal stop;
    auto result = std::make_shared<LearnResult>();
    QElapsedTimer t;
    t.start();
    const double cpu0 = processCpuMs();
    QThread* worker = QThread::create(
        [&stop, port, result] { *result = kiki::device::RemoconLearn(port, stop); });
    worker->start();
    if (stopAfterMs >= 0 && !worker->wait(static_cast<unsigned long>(stopAfterMs))) {
        run.idleCpuMs = processCpuMs() - cpu0;
        run.idleMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        const qint64 requested = t.nsecsElapsed();
        stop.request();
        worker->wait();
        run.stopMs = static_cast<double>(t.nsecsElapsed() - requested) / 1e6;
    }
    worker->wait();
    run.totalMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    run.cpuMs = processCpuMs() - cpu0;
    delete worker;
    run.result = *result;
    return run;
}

void printSpread(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%s: median %.1f ms, worst %.1f ms over %zu runs\n", what, v[v.size() / 2],
                v.back(), v.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    constexpr int Rounds = 5;

    std::vector<double> stops;
    for (int i = 0; i < Rounds; ++i) {
        SimProcess sim({"--learn-delay", "-1"});
        if (!sim.ready()) {
            std::printf("kikipanel-sim did not start\n");
            return 1;
        }
        const Run r = learn(PortRef::device(sim.remocon), 500);
        if (r.result.error != kiki::device::stoppedText()) {
            std::printf("stop round %d ended with \"%s\"\n", i, qPrintable(r.result.error));
        }
        stops.push_back(r.stopMs);
    }
    printSpread("stop to the end of the learn", stops);

    std::vector<double> hangUps;
    for (int i = 0; i < Rounds; ++i) {
        SimProcess sim({"--mode", "hang-up"});
        if (!sim.ready()) {
            return 1;
        }
        // The unit answers 'Y', sends half a frame (about 11 ms at 115200 baud) and hangs up.
        const Run r = learn(PortRef::device(sim.remocon), -1);
        if (r.result.error != kiki::device::commErrorText()) {
            std::printf("hang-up round %d ended with \"%s\"\n", i, qPrintable(r.result.error));
        }
        hangUps.push_back(r.totalMs);
    }
    printSpread("learn with a unit that hangs up mid-frame, start to end", hangUps);

    SimProcess sim({"--learn-delay", "-1"});
    if (!sim.ready()) {
        return 1;
    }
    const Run idle = learn(PortRef::device(sim.remocon), idleSeconds * 1000);
    std::printf("idle learn: %.1f ms of processor time in %.1f s (%.4f %% of a core); stop "
                "%.1f ms\n",
                idle.idleCpuMs, idle.idleMs / 1000, 100.0 * idle.idleCpuMs / idle.idleMs,
                idle.stopMs);
    return 0;
}
