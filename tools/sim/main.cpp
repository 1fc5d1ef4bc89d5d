// kikipanel-sim: plays the learning remote-control unit and the relay board on
// pseudo-terminals, so the program and its tests talk to real serial device nodes.
// The relay board only takes bytes (it never answers): its device records what arrives.
#include "Control.h"
#include "Options.h"
#include "Pty.h"
#include "Unit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t signalled = 0;
int wakePipe[2] = {-1, -1};

// The flag alone is not enough: a signal landing between the loop's test and ppoll would leave
// ppoll asleep. The byte makes the pipe readable, so ppoll returns at once. If the pipe is full
// the write fails, but then a wake-up is already waiting.
void onSignal(int) {
    signalled = 1;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &c, 1);
}

} // namespace

int main(int argc, char** argv) {
    using namespace sim;
    Options o;
    if (const auto exit = parseOptions(argc, argv, o)) {
        return *exit;
    }
    Unit unit;
    unit.mode = o.mode;
    unit.learnDelayMs = o.learnDelay;
    // Anything above 242 is cut to the full frame length.
    unit.frameBytes = static_cast<size_t>(std::min<long>(o.frameBytes, FrameBytes));
    if (!o.code.empty()) {
        unit.code = o.code;
    }
    if (o.logPath != "-") {
        logFile = std::fopen(o.logPath.c_str(), "a");
        if (logFile == nullptr) {
            std::fprintf(stderr, "kikipanel-sim: cannot write %s\n", o.logPath.c_str());
            return 2;
        }
    }
    Pty relay("relay");
    unit.dev.setBaud(o.baud);
    relay.setBaud(o.relayBaud);
    // Paced bytes are due at exact times; the default timer slack of 50 us would make every
    // answer late by up to that much, which a real line does not do.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    if (!unit.dev.create() || !relay.create()) {
        std::fprintf(stderr, "kikipanel-sim: cannot create a pseudo-terminal: %s\n",
                     std::strerror(errno));
        return 1;
    }
    if (!o.linkRemocon.empty() && !unit.dev.makeLink(o.linkRemocon)) {
        std::fprintf(stderr, "kikipanel-sim: cannot link %s\n", o.linkRemocon.c_str());
        return 1;
    }
    if (!o.linkRelay.empty() && !relay.makeLink(o.linkRelay)) {
        // This return does not reach the cleanup at the end of main, so the link already made is
        // removed here.
        unit.dev.removeLink();
        std::fprintf(stderr, "kikipanel-sim: cannot link %s\n", o.linkRelay.c_str());
        return 1;
    }

    // Created before the handlers are installed, since onSignal writes to it. O_NONBLOCK keeps the
    // handler from blocking on a full pipe and lets the draining loop below end once the pipe is
    // empty.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return 1;
    }
    // With SIGPIPE ignored, writing to a closed stdout returns an error instead of killing the
    // process before its links are removed.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    // Announced only once devices, links and handlers are in place, so whoever waits for "ready"
    // can open the paths or send a signal straight away.
    reply("remocon " + unit.dev.slavePath());
    reply("relay " + relay.slavePath());
    reply("ready");

    bool stdinOpen = true;
    std::string control;
    bool running = true;
    while (running && signalled == 0) {
        // Bytes that are due.
        const double t = now();
        unsigned char b = 0;
        double when = 0;
        // handle gets the time the byte was due, not the time the loop woke, so a late wake-up
        // does not distort the gap it measures between bytes.
        while (unit.dev.takeDue(t, b, when)) {
            unit.handle(b, when);
        }
        while (relay.takeDue(t, b, when)) {
        }
        unit.dev.flushOutput();
        relay.flushOutput();
        // Runs after a flush, so its test for unsent output is up to date; the flush that follows
        // starts any frame it has just queued.
        unit.tick(now());
        unit.dev.flushOutput();

        std::vector<pollfd> fds;
        fds.push_back({wakePipe[0], POLLIN, 0});
        if (stdinOpen) {
            fds.push_back({STDIN_FILENO, POLLIN, 0});
        }
        for (const Pty* d : {&unit.dev, &relay}) {
            if (d->alive()) {
                fds.push_back({d->master(), POLLIN, 0});
            }
        }
        // Picks the earliest deadline, where negative means none: -1, 12.5 and 12.25 give 12.25.
        // If all are negative, tp stays null and ppoll waits for input or a signal.
        double due = -1;
        for (const double d : {unit.dev.nextDue(), relay.nextDue(), unit.nextDue()}) {
            if (d >= 0 && (due < 0 || d < due)) {
                due = d;
            }
        }
        timespec timeout{};
        timespec* tp = nullptr;
        if (due >= 0) {
            // A deadline already past becomes a zero wait, because ppoll rejects a negative
            // timeout. A wait of 1.25 splits into 1 s and 250000000 ns.
            const double wait = std::max(0.0, due - now());
            timeout.tv_sec = static_cast<time_t>(wait);
            timeout.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
            tp = &timeout;
        }
        // After EINTR the revents fields are still zero, so the loop below does nothing and the
        // while condition sees the signal.
        if (::ppoll(fds.data(), fds.size(), tp, nullptr) < 0 && errno != EINTR) {
            break;
        }
        for (const pollfd& p : fds) {
            if (p.revents == 0) {
                continue;
            }
            if (p.fd == STDIN_FILENO) {
                char buf[4096];
                const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
                // End of input only stops the polling of stdin, which would otherwise stay
                // readable and make the loop spin; the devices keep running.
                if (n <= 0) {
                    stdinOpen = false;
                    continue;
                }
                control.append(buf, static_cast<size_t>(n));
                running = runControl(control, {unit, relay});
            } else if (p.fd == wakePipe[0]) {
                char c;
                while (::read(wakePipe[0], &c, 1) == 1) {
                }
            } else if (p.fd == unit.dev.master()) {
                unit.dev.readInput();
            } else if (p.fd == relay.master()) {
                relay.readInput();
            }
        }
    }
    unit.dev.removeLink();
    relay.removeLink();
    unit.dev.hangUp();
    relay.hangUp();
    return 0;
}
