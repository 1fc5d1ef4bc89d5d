#pragma once
// The line to kikipanel-sim: its control input and its output. Here the simulator is a child
// process. Tests cross-built for Windows run under Wine, where a Linux program cannot be a
// child: there the simulator runs on the Linux side, one per connection to the port that
// scripts/wine-run passes in KIKI_SIM_HOST (tests/wine/sim-session), and its pseudo-terminals
// appear as COM ports.
#include <QByteArray>
#include <QStringList>

#ifdef _WIN32
#include <cstdint>
#else
#include <QProcess>
#endif

namespace kiki::test {

class SimChannel {
public:
    SimChannel() = default;
    ~SimChannel() { finish(); }
    SimChannel(const SimChannel&) = delete;
    SimChannel& operator=(const SimChannel&) = delete;

    // Starts the simulator with these arguments; false when it could not be started.
    bool start(const QString& program, const QStringList& args);
    void write(const QByteArray& data);
    bool canReadLine() const;
    QByteArray readLine();
    // Waits at most ms for more output; false on time-out or when the line is gone.
    bool waitForReadyRead(int ms);
    // Asks the simulator to quit and makes sure it has ended.
    void finish();

private:
#ifdef _WIN32
    std::uintptr_t socket_ = ~std::uintptr_t(0);
    QByteArray buffer_;
#else
    QProcess proc_;
#endif
};

#ifndef _WIN32
inline bool SimChannel::start(const QString& program, const QStringList& args) {
    proc_.setStandardErrorFile(QProcess::nullDevice());
    proc_.start(program, args);
    return proc_.waitForStarted(5000);
}
inline void SimChannel::write(const QByteArray& data) {
    proc_.write(data);
}
inline bool SimChannel::canReadLine() const {
    return proc_.canReadLine();
}
inline QByteArray SimChannel::readLine() {
    return proc_.readLine();
}
inline bool SimChannel::waitForReadyRead(int ms) {
    return proc_.waitForReadyRead(ms);
}
inline void SimChannel::finish() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.write("quit\n");
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
}
#endif

} // namespace kiki::test
