/*
 * Plays the device end of a serial line over a pseudo-terminal, with bytes paced by due times
 * instead of sleeps. Input goes from readInput through the queue in_ to takeDue, which logs and
 * records it; output goes from send through out_ to flushOutput. The caller has to keep calling
 * these, and nextDue tells it when the next byte is due. create must succeed before any traffic,
 * and hangUp ends it.
 */
#include "Pty.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace sim {

FILE* logFile = stderr;

// The monotonic clock keeps due times valid when the system time is changed.
double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void logLine(const std::string& text) {
    if (logFile != nullptr) {
        std::fprintf(logFile, "%.6f %s\n", now(), text.c_str());
        std::fflush(logFile);
    }
}

namespace {

void logByte(const char* device, const char* dir, unsigned char b) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02X", device, dir, b);
    logLine(text);
}

// speed_t values are codes that need not equal the baud rate, so they are looked up; a speed
// outside the table gives -1.
long speedOf(speed_t s) {
    static const std::pair<speed_t, long> speeds[] = {
        {B0, 0},          {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},
        {B150, 150},      {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},
        {B1800, 1800},    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
        {B38400, 38400},  {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
        {B921600, 921600}};
    for (const auto& [code, value] : speeds) {
        if (code == s) {
            return value;
        }
    }
    return -1;
}

} // namespace

std::string describeLine(int fd) {
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0) {
        return "unknown";
    }
    int bits = 8;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        bits = 5;
        break;
    case CS6:
        bits = 6;
        break;
    case CS7:
        bits = 7;
        break;
    default:
        break;
    }
    char parity = 'N';
    if ((t.c_cflag & PARENB) != 0) {
        const bool odd = (t.c_cflag & PARODD) != 0;
        const bool sticky = (t.c_cflag & CMSPAR) != 0;
        // With sticky parity, PARODD selects mark instead of space.
        parity = sticky ? (odd ? 'M' : 'S') : (odd ? 'O' : 'E');
    }
    const bool rtscts = (t.c_cflag & CRTSCTS) != 0;
    const bool xonxoff = (t.c_iflag & (IXON | IXOFF)) != 0;
    const char* flow = rtscts && xonxoff ? "both"
                       : rtscts          ? "rtscts"
                       : xonxoff         ? "xonxoff"
                                         : "none";
    char text[64];
    std::snprintf(text, sizeof text, "%ld %d%c%d %s", speedOf(cfgetospeed(&t)), bits, parity,
                  (t.c_cflag & CSTOPB) != 0 ? 2 : 1, flow);
    return text;
}

// On failure, descriptors already opened stay in the members, where hangUp or the destructor
// closes them.
bool Pty::create() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        return false;
    }
    const char* p = ptsname(master_);
    if (p == nullptr) {
        return false;
    }
    slavePath_ = p;
    // On Linux, reading the master fails with EIO while no slave is open. takeDue also reads the
    // line settings through this descriptor.
    slaveHold_ = ::open(p, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ < 0) {
        return false;
    }
    termios t{};
    tcgetattr(slaveHold_, &t);
    // Raw mode turns off echo, which would send the device's own bytes back to it as input.
    cfmakeraw(&t);
    tcsetattr(slaveHold_, TCSANOW, &t);
    const int flags = fcntl(master_, F_GETFL);
    // readInput reads until nothing is left, so a blocking master would stall it there.
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    return true;
}

bool Pty::makeLink(const std::string& path) {
    // symlink cannot replace an existing name but rename can, so the link is made beside its
    // target name and moved over it.
    const std::string tmp = path + ".tmp-sim";
    ::unlink(tmp.c_str());
    if (::symlink(slavePath_.c_str(), tmp.c_str()) != 0 ||
        ::rename(tmp.c_str(), path.c_str()) != 0) {
        return false;
    }
    link_ = path;
    return true;
}

void Pty::removeLink() {
    if (link_.empty()) {
        return;
    }
    char target[4096];
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    // Removes the link only while it still points to this device, as another process may have
    // replaced it. readlink adds no terminator, so n sets the length.
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == slavePath_) {
        ::unlink(link_.c_str());
    }
    link_.clear();
}

// May be called repeatedly. Queued bytes are dropped, but the record of received ones stays
// readable.
void Pty::hangUp() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (slaveHold_ >= 0) {
        ::close(slaveHold_);
        slaveHold_ = -1;
    }
    in_.clear();
    out_.clear();
}

void Pty::send(const std::string& bytes) {
    if (!alive()) {
        return;
    }
    const double t = now();
    // After a pause the first byte is due one byte time from now; otherwise it follows the
    // previous byte's slot.
    if (out_.empty() && nextOut_ < t) {
        nextOut_ = t + byteTime_;
    }
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void Pty::readInput() {
    unsigned char buf[512];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            return;
        }
        const double t = now();
        for (ssize_t i = 0; i < n; ++i) {
            // One read can return many bytes, so each is placed after the one before: at 1 ms a
            // byte, three read together are due after 1, 2 and 3 ms.
            lastIn_ = std::max(t, lastIn_) + byteTime_;
            in_.emplace_back(byteTime_ > 0 ? lastIn_ : t, buf[i]);
        }
    }
}

bool Pty::takeDue(double t, unsigned char& byte, double& when) {
    // Due times never decrease along the queue, so testing the front is enough.
    if (!alive() || in_.empty() || in_.front().first > t) {
        return false;
    }
    when = in_.front().first;
    byte = in_.front().second;
    in_.pop_front();
    // The settings that count are those in force once the whole byte is on the line: a
    // program that restores its old settings before then has garbled it.
    const std::string line = describeLine(slaveHold_);
    logByte(name_, "rx", byte);
    if (line != lastLoggedLine_) {
        logLine(std::string(name_) + " line " + line);
        lastLoggedLine_ = line;
    }
    // Both records grow together, so entry i of lines_ belongs to byte i.
    received_.push_back(static_cast<char>(byte));
    lines_.push_back(line);
    return true;
}

void Pty::flushOutput() {
    if (!alive()) {
        return;
    }
    const double t = now();
    while (!out_.empty() && (byteTime_ <= 0 || nextOut_ <= t)) {
        const unsigned char b = out_.front();
        if (::write(master_, &b, 1) != 1) {
            return; // the slave's queue is full; try again later
        }
        logByte(name_, "tx", b);
        out_.pop_front();
        // Counted from the planned time, not from now, so a late call catches up without slowing
        // the line.
        nextOut_ += byteTime_;
    }
}

double Pty::nextDue() const {
    double due = -1;
    if (!in_.empty()) {
        due = in_.front().first;
    }
    if (!out_.empty() && (due < 0 || nextOut_ < due)) {
        due = nextOut_;
    }
    return due;
}

// Bytes still queued are kept and will be recorded when due.
void Pty::clearReceived() {
    received_.clear();
    lines_.clear();
}

} // namespace sim
