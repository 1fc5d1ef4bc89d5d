#pragma once
// kikipanel-sim as a child process: its device paths, its control input and what it
// received. Every wait is bounded, so a broken simulator fails a test instead of hanging it.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace kiki::test {

class SimProcess {
public:
    explicit SimProcess(const QStringList& args = {}) {
        proc_.setStandardErrorFile(QProcess::nullDevice());
        proc_.start(QStringLiteral(KIKI_SIM_PATH), QStringList(args)
                                                       << QStringLiteral("--log") << logPath());
        if (!proc_.waitForStarted(5000)) {
            return;
        }
        for (const QByteArray& line : readUntil("ready")) {
            if (line.startsWith("remocon ")) {
                remocon = QString::fromUtf8(line.mid(8));
            } else if (line.startsWith("relay ")) {
                relay = QString::fromUtf8(line.mid(6));
            }
        }
    }
    ~SimProcess() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.write("quit\n");
            if (!proc_.waitForFinished(3000)) {
                proc_.kill();
                proc_.waitForFinished(3000);
            }
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ready() const { return !remocon.isEmpty() && !relay.isEmpty(); }
    QString logPath() const { return dir_.filePath(QStringLiteral("sim.log")); }

    // Sends one control line and returns the answer lines up to and including the one
    // that starts with last.
    QList<QByteArray> command(const QByteArray& line, const QByteArray& last) {
        proc_.write(line + '\n');
        return readUntil(last);
    }

    // Upper-case hex of every byte the unit (or the board) received so far.
    QByteArray remoconBytes() { return dumped("remocon "); }
    QByteArray relayBytes() { return dumped("relay "); }
    // The relay board's bytes once there are at least hexDigits of them (a write returns
    // before the simulator has read it), or what came within two seconds.
    QByteArray relayBytesAtLeast(int hexDigits) {
        const QDeadlineTimer deadline(2000);
        QByteArray b = relayBytes();
        while (b.size() < hexDigits && !deadline.hasExpired()) {
            QThread::msleep(10);
            b = relayBytes();
        }
        return b;
    }

    // The line settings the program had set when each received byte had fully arrived, one
    // word per byte ("115200,8N1,none"), for the unit ("remocon") or the board ("relay").
    QList<QByteArray> lineSettings(const QByteArray& device) {
        for (const QByteArray& line : command("lines", "end")) {
            if (line.startsWith(device + ' ') || line == device) {
                QList<QByteArray> words = line.split(' ');
                words.removeFirst();
                return words;
            }
        }
        return {};
    }

    QString remocon;
    QString relay;

private:
    QList<QByteArray> readUntil(const QByteArray& last) {
        QList<QByteArray> lines;
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            while (proc_.canReadLine()) {
                const QByteArray line = proc_.readLine().trimmed();
                lines << line;
                if (line.startsWith(last)) {
                    return lines;
                }
            }
            if (!proc_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                break;
            }
        }
        return lines;
    }

    QByteArray dumped(const QByteArray& prefix) {
        // The last match: "remocon hung-up" may come before the dump.
        QByteArray found;
        for (const QByteArray& line : command("dump", "end")) {
            if (line.startsWith(prefix)) {
                found = line.mid(prefix.size());
            }
        }
        return found;
    }

    QTemporaryDir dir_;
    QProcess proc_;
};

} // namespace kiki::test
