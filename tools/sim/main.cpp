// kikipanel-sim: plays the learning remote-control unit and the relay board on
// pseudo-terminals, so the program and its tests talk to real serial device nodes.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const Help = R"(Usage: kikipanel-sim [OPTIONS]

Plays the learning remote-control unit and the relay board on two pseudo-terminals.
On start it prints one line per device, then "ready":
  remocon /dev/pts/N
  relay /dev/pts/M
  ready

Options:
  --link-remocon PATH   also make PATH a symbolic link to the unit's device
  --link-relay PATH     also make PATH a symbolic link to the relay board's device
  --baud N              pace the unit's bytes, both ways, at N baud (10 bits a byte);
                        0 (default) passes them at once
  --relay-baud N        the same for the relay board (default 0)
  --mode MODE           how the unit behaves (default normal):
      normal        'i' -> 'Y'; 'r' -> 'Y' then the learned frame; 't' -> 'Y',
                    port byte '1'..'4' -> 'Y', 240 code bytes -> 'E'
      silent        never answers
      silent-port   answers 't', then stays silent after the port byte
      silent-code   answers 't' and the port byte, then stays silent after the code
      wrong-answer  answers 'N' to 'i', 'r' and 't'
      wrong-port    answers 'Y' to 't', 'N' to the port byte
      wrong-end     answers 'N' instead of 'E' after the code
      bad-start     the learned frame begins with 'X' instead of 'S'
      bad-end       the learned frame ends with 'X' instead of 'E'
      partial-frame sends only the first 121 bytes of the learned frame
      hang-up       after 'r' answers 'Y' and half a frame, then hangs up; after 't'
                    hangs up at once (the unit's device is gone afterwards)
  --learn-delay MS      send the learned frame MS after 'r' (default 2000); -1 waits for
                        the control command "learn"
  --frame-hex HEX       the learned code: 480 hexadecimal digits (default: bytes 00 to EF)
  --frame-file FILE     the learned code from FILE: 480 hexadecimal digits (blanks
                        ignored) or 240 raw bytes
  --frame-bytes N       send only the first N bytes of the 242-byte frame
  --log FILE            log every byte received (and sent) with a monotonic timestamp in
                        seconds: "<time> remocon rx 74"; "-" (default) is stderr
  --help                this text

Control input (standard input, one command a line; each is answered on standard output):
  learn                 send the learned frame now (answer "ok" or "error ...")
  mode MODE             change the unit's behaviour
  frame-hex HEX         change the learned code
  dump                  "remocon HEX", "relay HEX" (every byte received so far), "end"
  clear                 forget the bytes received so far
  quit                  end
A closed standard input is not an end: the simulator runs until quit or a signal.
)";

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string hex(const std::string& bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

std::optional<std::string> unhex(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        }
    }
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = digits.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

FILE* logFile = stderr;

void logByte(const char* device, const char* dir, unsigned char b) {
    if (logFile != nullptr) {
        std::fprintf(logFile, "%.6f %s %s %02X\n", now(), device, dir, b);
        std::fflush(logFile);
    }
}

void reply(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One pseudo-terminal with paced input and output queues.
struct Device {
    const char* name = "";
    int master = -1;
    int slaveHold = -1; // keeps the slave side alive between the client's opens
    std::string slavePath;
    std::string link;
    double byteTime = 0; // seconds per byte on the wire
    std::deque<std::pair<double, unsigned char>> in;
    double lastIn = 0;
    std::deque<unsigned char> out;
    double nextOut = 0;
    std::string received;

    bool alive() const { return master >= 0; }

    bool create() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return false;
        }
        const char* p = ptsname(master);
        if (p == nullptr) {
            return false;
        }
        slavePath = p;
        slaveHold = ::open(p, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slaveHold < 0) {
            return false;
        }
        termios t{};
        tcgetattr(slaveHold, &t);
        cfmakeraw(&t);
        tcsetattr(slaveHold, TCSANOW, &t);
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        return true;
    }

    bool makeLink(const std::string& path) {
        const std::string tmp = path + ".tmp-sim";
        ::unlink(tmp.c_str());
        if (::symlink(slavePath.c_str(), tmp.c_str()) != 0 ||
            ::rename(tmp.c_str(), path.c_str()) != 0) {
            return false;
        }
        link = path;
        return true;
    }

    void removeLink() {
        if (link.empty()) {
            return;
        }
        char target[4096];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == slavePath) {
            ::unlink(link.c_str());
        }
        link.clear();
    }

    void hangUp() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
        if (slaveHold >= 0) {
            ::close(slaveHold);
            slaveHold = -1;
        }
        in.clear();
        out.clear();
    }

    void send(const std::string& bytes) {
        if (!alive()) {
            return;
        }
        const double t = now();
        if (out.empty() && nextOut < t) {
            nextOut = t + byteTime;
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

    // Reads what the client wrote; each byte is due once its wire time has passed.
    void readInput() {
        unsigned char buf[512];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) {
                return;
            }
            const double t = now();
            for (ssize_t i = 0; i < n; ++i) {
                lastIn = std::max(t, lastIn) + byteTime;
                in.emplace_back(byteTime > 0 ? lastIn : t, buf[i]);
            }
        }
    }

    void flushOutput() {
        const double t = now();
        while (!out.empty() && (byteTime <= 0 || nextOut <= t)) {
            const unsigned char b = out.front();
            if (::write(master, &b, 1) != 1) {
                return; // the slave's queue is full; try again later
            }
            logByte(name, "tx", b);
            out.pop_front();
            nextOut += byteTime;
        }
    }

    // Seconds until something is due, or a negative value when nothing is.
    double nextDue() const {
        double due = -1;
        if (!in.empty()) {
            due = in.front().first;
        }
        if (!out.empty() && (due < 0 || nextOut < due)) {
            due = nextOut;
        }
        return due;
    }
};

enum class Mode {
    Normal,
    Silent,
    SilentPort,
    SilentCode,
    WrongAnswer,
    WrongPort,
    WrongEnd,
    BadStart,
    BadEnd,
    PartialFrame,
    HangUp
};

std::optional<Mode> modeOf(const std::string& s) {
    static const std::pair<const char*, Mode> names[] = {{"normal", Mode::Normal},
                                                         {"silent", Mode::Silent},
                                                         {"silent-port", Mode::SilentPort},
                                                         {"silent-code", Mode::SilentCode},
                                                         {"wrong-answer", Mode::WrongAnswer},
                                                         {"wrong-port", Mode::WrongPort},
                                                         {"wrong-end", Mode::WrongEnd},
                                                         {"bad-start", Mode::BadStart},
                                                         {"bad-end", Mode::BadEnd},
                                                         {"partial-frame", Mode::PartialFrame},
                                                         {"hang-up", Mode::HangUp}};
    for (const auto& [n, m] : names) {
        if (s == n) {
            return m;
        }
    }
    return std::nullopt;
}

constexpr size_t CodeBytes = 240;
constexpr size_t FrameBytes = CodeBytes + 2;

// The learning unit's side of the three exchanges.
struct Unit {
    Device dev;
    Mode mode = Mode::Normal;
    std::string code;
    size_t frameBytes = FrameBytes;
    long learnDelayMs = 2000;
    bool learnPending = false;
    double learnAt = -1;
    enum class State { Idle, WantPort, WantCode } state = State::Idle;
    std::string codeIn;
    double lastByte = 0;

    std::string frame() const {
        std::string f = "S" + code + "E";
        if (mode == Mode::BadStart) {
            f.front() = 'X';
        }
        if (mode == Mode::BadEnd) {
            f.back() = 'X';
        }
        size_t n = std::min(frameBytes, f.size());
        if (mode == Mode::PartialFrame) {
            n = std::min(n, FrameBytes / 2);
        }
        return f.substr(0, n);
    }

    bool sendFrame() {
        if (!learnPending) {
            return false;
        }
        learnPending = false;
        learnAt = -1;
        dev.send(frame());
        return true;
    }

    void answer(char c) { dev.send(std::string(1, c)); }

    void handle(unsigned char b, double t) {
        // The program gives up on an answer after one second; so does the unit on a
        // half-finished command, or the next exchange would be read as its tail.
        if (state != State::Idle && t - lastByte > 1.5) {
            state = State::Idle;
        }
        lastByte = t;
        switch (state) {
        case State::Idle:
            command(b);
            break;
        case State::WantPort:
            state = State::Idle;
            if (mode == Mode::SilentPort) {
                break;
            }
            if (mode == Mode::WrongPort || b < '1' || b > '4') {
                answer('N');
                break;
            }
            answer('Y');
            state = State::WantCode;
            codeIn.clear();
            break;
        case State::WantCode:
            codeIn.push_back(static_cast<char>(b));
            if (codeIn.size() == CodeBytes) {
                state = State::Idle;
                if (mode == Mode::SilentCode) {
                    break;
                }
                answer(mode == Mode::WrongEnd ? 'N' : 'E');
            }
            break;
        }
    }

    void command(unsigned char b) {
        if (b != 'i' && b != 'r' && b != 't') {
            return;
        }
        if (mode == Mode::Silent) {
            return;
        }
        if (mode == Mode::WrongAnswer) {
            answer('N');
            return;
        }
        if (mode == Mode::HangUp && b == 't') {
            hangUp();
            return;
        }
        answer('Y');
        if (b == 't') {
            state = State::WantPort;
        } else if (b == 'r') {
            if (mode == Mode::HangUp) {
                dev.send(("S" + code).substr(0, FrameBytes / 2));
                hangUpAfterOutput = true;
                return;
            }
            learnPending = true;
            learnAt = learnDelayMs >= 0 ? now() + static_cast<double>(learnDelayMs) / 1000 : -1;
        }
    }

    bool hangUpAfterOutput = false;

    void hangUp() {
        if (!dev.alive()) {
            return;
        }
        dev.hangUp();
        reply("remocon hung-up");
    }
};

volatile sig_atomic_t signalled = 0;
int wakePipe[2] = {-1, -1};

void onSignal(int) {
    signalled = 1;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &c, 1);
}

bool parseLong(const char* s, long& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtol(s, &end, 10);
    return errno == 0 && end != s && *end == '\0';
}

int usage(const std::string& message) {
    std::fprintf(stderr, "kikipanel-sim: %s\nRun kikipanel-sim --help for the options.\n",
                 message.c_str());
    return 2;
}

struct Options {
    std::string linkRemocon, linkRelay, logPath = "-", frameHex, frameFile;
    long baud = 0, relayBaud = 0, learnDelay = 2000, frameBytes = FrameBytes;
    Mode mode = Mode::Normal;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Help, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            return usage("unknown option or missing value: " + a);
        }
        const char* v = argv[++i];
        long n = 0;
        if (a == "--link-remocon") {
            o.linkRemocon = v;
        } else if (a == "--link-relay") {
            o.linkRelay = v;
        } else if (a == "--log") {
            o.logPath = v;
        } else if (a == "--frame-hex") {
            o.frameHex = v;
        } else if (a == "--frame-file") {
            o.frameFile = v;
        } else if (a == "--mode") {
            const auto m = modeOf(v);
            if (!m) {
                return usage(std::string("unknown mode: ") + v);
            }
            o.mode = *m;
        } else if (a == "--baud" || a == "--relay-baud" || a == "--learn-delay" ||
                   a == "--frame-bytes") {
            if (!parseLong(v, n) || (a != "--learn-delay" && n < 0) || n > 100000000) {
                return usage(a + " takes a number");
            }
            (a == "--baud"          ? o.baud
             : a == "--relay-baud"  ? o.relayBaud
             : a == "--learn-delay" ? o.learnDelay
                                    : o.frameBytes) = n;
        } else {
            return usage("unknown option: " + a);
        }
    }

    Unit unit;
    unit.dev.name = "remocon";
    unit.mode = o.mode;
    unit.learnDelayMs = o.learnDelay;
    unit.frameBytes = static_cast<size_t>(std::min<long>(o.frameBytes, FrameBytes));
    for (size_t i = 0; i < CodeBytes; ++i) {
        unit.code.push_back(static_cast<char>(i));
    }
    if (!o.frameHex.empty() || !o.frameFile.empty()) {
        std::string text = o.frameHex;
        if (!o.frameFile.empty()) {
            std::ifstream f(o.frameFile, std::ios::binary);
            if (!f) {
                return usage("cannot read " + o.frameFile);
            }
            text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        std::optional<std::string> bytes = unhex(text);
        if ((!bytes || bytes->size() != CodeBytes) && !o.frameFile.empty() &&
            text.size() == CodeBytes) {
            bytes = text;
        }
        if (!bytes || bytes->size() != CodeBytes) {
            return usage("the learned code must be 240 bytes (480 hexadecimal digits)");
        }
        unit.code = *bytes;
    }
    if (o.logPath != "-") {
        logFile = std::fopen(o.logPath.c_str(), "a");
        if (logFile == nullptr) {
            return usage("cannot write " + o.logPath);
        }
    }
    Device relay;
    relay.name = "relay";
    unit.dev.byteTime = o.baud > 0 ? 10.0 / static_cast<double>(o.baud) : 0;
    relay.byteTime = o.relayBaud > 0 ? 10.0 / static_cast<double>(o.relayBaud) : 0;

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
        unit.dev.removeLink();
        std::fprintf(stderr, "kikipanel-sim: cannot link %s\n", o.linkRelay.c_str());
        return 1;
    }

    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    reply("remocon " + unit.dev.slavePath);
    reply("relay " + relay.slavePath);
    reply("ready");

    bool stdinOpen = true;
    std::string control;
    bool quit = false;
    while (!quit && signalled == 0) {
        // Bytes that are due.
        const double t = now();
        for (Device* d : {&unit.dev, &relay}) {
            while (d->alive() && !d->in.empty() && d->in.front().first <= t) {
                const auto [when, b] = d->in.front();
                d->in.pop_front();
                logByte(d->name, "rx", b);
                d->received.push_back(static_cast<char>(b));
                if (d == &unit.dev) {
                    unit.handle(b, when);
                }
            }
            if (d->alive()) {
                d->flushOutput();
            }
        }
        if (unit.hangUpAfterOutput && unit.dev.out.empty()) {
            unit.hangUpAfterOutput = false;
            unit.hangUp();
        }
        if (unit.learnPending && unit.learnAt >= 0 && unit.learnAt <= now()) {
            unit.sendFrame();
            continue;
        }

        std::vector<pollfd> fds;
        fds.push_back({wakePipe[0], POLLIN, 0});
        if (stdinOpen) {
            fds.push_back({STDIN_FILENO, POLLIN, 0});
        }
        for (Device* d : {&unit.dev, &relay}) {
            if (d->alive()) {
                fds.push_back({d->master, POLLIN, 0});
            }
        }
        double due = -1;
        for (const double d :
             {unit.dev.nextDue(), relay.nextDue(), unit.learnPending ? unit.learnAt : -1.0}) {
            if (d >= 0 && (due < 0 || d < due)) {
                due = d;
            }
        }
        timespec timeout{};
        timespec* tp = nullptr;
        if (due >= 0) {
            const double wait = std::max(0.0, due - now());
            timeout.tv_sec = static_cast<time_t>(wait);
            timeout.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
            tp = &timeout;
        }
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
                if (n <= 0) {
                    stdinOpen = false;
                    continue;
                }
                control.append(buf, static_cast<size_t>(n));
                size_t eol;
                while ((eol = control.find('\n')) != std::string::npos) {
                    std::istringstream line(control.substr(0, eol));
                    control.erase(0, eol + 1);
                    std::string cmd, arg;
                    line >> cmd >> arg;
                    if (cmd == "learn") {
                        reply(unit.sendFrame() ? "ok" : "error no learn pending");
                    } else if (cmd == "mode") {
                        const auto m = modeOf(arg);
                        if (m) {
                            unit.mode = *m;
                        }
                        reply(m ? "ok" : "error unknown mode");
                    } else if (cmd == "frame-hex") {
                        const auto bytes = unhex(arg);
                        if (bytes && bytes->size() == CodeBytes) {
                            unit.code = *bytes;
                        }
                        reply(bytes && bytes->size() == CodeBytes ? "ok"
                                                                  : "error 480 digits wanted");
                    } else if (cmd == "dump") {
                        reply("remocon " + hex(unit.dev.received));
                        reply("relay " + hex(relay.received));
                        reply("end");
                    } else if (cmd == "clear") {
                        unit.dev.received.clear();
                        relay.received.clear();
                        reply("ok");
                    } else if (cmd == "quit") {
                        quit = true;
                    } else if (!cmd.empty()) {
                        reply("error unknown command");
                    }
                }
            } else if (p.fd == wakePipe[0]) {
                char c;
                while (::read(wakePipe[0], &c, 1) == 1) {
                }
            } else {
                Device* d = p.fd == unit.dev.master ? &unit.dev : &relay;
                d->readInput();
            }
        }
    }
    unit.dev.removeLink();
    relay.removeLink();
    unit.dev.hangUp();
    relay.hangUp();
    return 0;
}
