#pragma once
// kikipanel-sim for a test: its device paths, its control input and what it received.
// Every wait is bounded, so a broken simulator fails a test instead of hanging it.
#include "SimChannel.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace kiki::test {

class SimProcess {
public:
    explicit SimProcess(const QStringList& args = {}) {
        QStringList all = args;
#ifndef _WIN32
        all << QStringLiteral("--log") << logPath();
#endif
        if (!channel_.start(QStringLiteral(KIKI_SIM_PATH), all)) {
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
        channel_.finish();
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ready() const {
        return !remocon.isEmpty() && !relay.isEmpty();
    }
    // The simulator's log file. Under Wine the simulator runs on the Linux side: its log so
    // far is fetched into the file first.
    QString logPath() {
        const QString path = dir_.filePath(QStringLiteral("sim.log"));
#ifdef _WIN32
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (const QByteArray& line : command("@log", "@end")) {
                if (line.startsWith("@log ")) {
                    f.write(line.mid(5) + '\n');
                }
            }
        }
#endif
        return path;
    }

    // Puts the unit behind "COMn" for code that finds its port by number, and returns what
    // the settings key Ports/COMn must hold for that: the device path. On Windows COMn is
    // the port itself, which the simulator's side links to the unit; the key is not read.
    QString remoconOnCom(int n) {
        return onCom("remocon", n, remocon);
    }
    // The same for the relay board.
    QString relayOnCom(int n) {
        return onCom("relay", n, relay);
    }

    // A second name for the unit's device: a symbolic link to it; on Windows a second COM
    // port. Empty when none could be made.
    QString remoconAlias() {
#ifdef _WIN32
        const QList<QByteArray> lines = command("@alias remocon", "@");
        if (!lines.isEmpty() && lines.last().startsWith("@alias ")) {
            return QString::fromUtf8(lines.last().mid(7));
        }
        return {};
#else
        const QString link = dir_.filePath(QStringLiteral("unit"));
        return QFile::link(remocon, link) ? link : QString();
#endif
    }

    // Sends one control line and returns the answer lines up to and including the one
    // that starts with last.
    QList<QByteArray> command(const QByteArray& line, const QByteArray& last) {
        channel_.write(line + '\n');
        return readUntil(last);
    }

    // Upper-case hex of every byte the unit (or the board) received so far.
    QByteArray remoconBytes() {
        return dumped("remocon ");
    }
    QByteArray relayBytes() {
        return dumped("relay ");
    }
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
    QString onCom(const QByteArray& device, int n, const QString& path) {
#ifdef _WIN32
        command("@com " + device + ' ' + QByteArray::number(n), "@");
#else
        Q_UNUSED(device);
        Q_UNUSED(n);
#endif
        return path;
    }

    QList<QByteArray> readUntil(const QByteArray& last) {
        QList<QByteArray> lines;
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            while (channel_.canReadLine()) {
                const QByteArray line = channel_.readLine().trimmed();
                lines << line;
                if (line.startsWith(last)) {
                    return lines;
                }
            }
            if (!channel_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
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
    SimChannel channel_;
};

} // namespace kiki::test
