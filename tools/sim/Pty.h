#pragma once
// One simulated device end: a pseudo-terminal whose bytes can be paced at a line speed, with
// the log of every byte and the line settings the program had set when each byte arrived.
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Seconds on the monotonic clock.
double now();

// Where "<time> <device> rx|tx <hex>" lines go; null: nowhere.
extern FILE* logFile;
void logLine(const std::string& text);

// The program's settings of the line as the pseudo-terminal holds them, e.g.
// "115200 8N1 none" (speed, data bits, parity N/O/E/M/S, stop bits, flow control
// none/rtscts/xonxoff/both). A pseudo-terminal always keeps 8 data bits and no parity,
// whatever is asked for; speed, stop bits and flow control are what the program set.
std::string describeLine(int fd);

class Pty {
public:
    explicit Pty(const char* name) : name_(name) {}
    ~Pty() { hangUp(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool create();
    bool makeLink(const std::string& path);
    void removeLink();
    // Closes both ends: the device node goes away, as an unplugged adapter does.
    void hangUp();

    bool alive() const { return master_ >= 0; }
    const char* name() const { return name_; }
    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    // Seconds per byte on the wire (10 bits a byte at baud); 0 passes bytes at once.
    void setBaud(long baud) { byteTime_ = baud > 0 ? 10.0 / static_cast<double>(baud) : 0; }

    // Queues bytes to the program, paced at the line speed.
    void send(const std::string& bytes);
    bool sending() const { return !out_.empty(); }

    // Reads what the program wrote; each byte is due once its wire time has passed.
    void readInput();
    // The next byte whose wire time is over, with the time it was complete; logs it and
    // records it with the line settings in force at that moment.
    bool takeDue(double t, unsigned char& byte, double& when);
    // Writes the queued bytes whose time has come.
    void flushOutput();
    // The time something is due, or a negative value when nothing is.
    double nextDue() const;

    // Every byte received so far, and the line settings at each of them.
    const std::string& received() const { return received_; }
    const std::vector<std::string>& lineAtEachByte() const { return lines_; }
    void clearReceived();

private:
    const char* name_;
    int master_ = -1;
    int slaveHold_ = -1; // keeps the slave side alive between the program's opens
    std::string slavePath_;
    std::string link_;
    double byteTime_ = 0;
    std::deque<std::pair<double, unsigned char>> in_;
    double lastIn_ = 0;
    std::deque<unsigned char> out_;
    double nextOut_ = 0;
    std::string received_;
    std::vector<std::string> lines_;
    std::string lastLoggedLine_;
};

} // namespace sim
