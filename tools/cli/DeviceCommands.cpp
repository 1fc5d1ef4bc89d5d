// kikipanel-cli remocon probe|learn|send, relay send
#include "CliSupport.h"
#include "FileRead.h"
#include "Folders.h"
#include "RelayPort.h"
#include "RemoconProtocol.h"
#include "StopSignal.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#undef MessageBox // the Win32 macro would rename the program's own message box
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace kiki::cli {
namespace {

const char* const RemoconUsage = R"(Usage:
  kikipanel-cli remocon probe (--device PATH | --com N)
  kikipanel-cli remocon learn (--device PATH | --com N)
  kikipanel-cli remocon send --port 0..3 (CODE | --file F) (--device PATH | --com N)

probe  sends the presence test 'i' and prints the unit's answer byte ("answer 0x59")
       or "no answer".
learn  asks the unit to learn one code and prints its 480-character code text once the
       unit sends it. Ctrl-C or a closed standard input stops the wait.
send   sends one code (480 hexadecimal digits, given or read from F) through output
       port 0 to 3 (Ａ黄, Ａ黒, Ｂ黄, Ｂ黒).

--device PATH   the serial device to use
--com N         the device behind COMN (settings key Ports/COMN; default /dev/ttyS(N-1))

On failure the exchange's error text is printed: リモコンポートが開けません, 通信エラー,
中止されました.
Exit status: 0 on success, 1 on failure (probe: also when no answer came), 2 for wrong
usage.)";

const char* const RelayUsage = R"(Usage:
  kikipanel-cli relay send --relay 0..31 --action 0|1|2 (--device PATH | --com N)

Tests one relay of the relay board as the command editor's test button does:
  action 0  on for one second (sends the relay number plus 32)
  action 1  switch on/off (sends the relay number)
  action 2  sends the relay number, prints クリックすると停止, waits for Enter and
            sends the relay number again

--relay is read as the command editor's field reads it: empty is relay 0, full-width
digits count; anything else, or a number outside 0..31, is wrong usage (exit status 2,
with the editor's text).
--device PATH   the serial device to use
--com N         the device behind COMN (settings key Ports/COMN; default /dev/ttyS(N-1))

Messages (通信ポートが開けません, リレー番号が不正です) are printed.
Exit status: 0 when every byte was sent, 1 otherwise, 2 for wrong usage.)";

// The running learn's stop; set before the handler is installed, cleared after.
std::atomic<device::StopSignal*> learnStop{nullptr};

extern "C" void onInterrupt(int) {
    if (device::StopSignal* stop = learnStop.load()) {
        stop->request(); // an atomic store and a write: safe in a signal handler
    }
}

// Shows every message on stdout; a box that waits for the user waits for Enter.
class ConsoleHandler : public MessageBox::Handler {
public:
    ConsoleHandler() : previous_(MessageBox::setHandler(this)) {}
    ~ConsoleHandler() override { MessageBox::setHandler(previous_); }
    ConsoleHandler(const ConsoleHandler&) = delete;
    ConsoleHandler& operator=(const ConsoleHandler&) = delete;

    MessageBox::Answer show(QWidget*, MessageBox::Kind kind, const QString&,
                            const QString& text) override {
        out(text);
        if (kind == MessageBox::Kind::Info) {
            char line[256];
            [[maybe_unused]] const char* r = std::fgets(line, sizeof line, stdin);
        }
        return kind == MessageBox::Kind::Question ? MessageBox::Answer::No : MessageBox::Answer::Ok;
    }

private:
    MessageBox::Handler* previous_;
};

// Takes --device or --com out of args; false (after saying why) on wrong usage.
bool takePort(QStringList& args, device::PortRef& port) {
    QString devicePath, com;
    bool hasDevice = false, hasCom = false;
    if (!takeOption(args, QStringLiteral("--device"), devicePath, hasDevice) ||
        !takeOption(args, QStringLiteral("--com"), com, hasCom) || hasDevice == hasCom) {
        err(QStringLiteral("give either --device PATH or --com N"));
        return false;
    }
    if (hasDevice) {
        port = device::PortRef::device(devicePath);
        return true;
    }
    bool ok = false;
    port = device::PortRef(com.toInt(&ok));
    if (!ok) {
        err(QStringLiteral("--com takes a number"));
    }
    return ok;
}

// Waits for the learn exchange on a worker, so that Ctrl-C and the end of standard input
// are seen while the unit waits for a remote control.
device::LearnResult learn(const device::PortRef& port) {
    device::StopSignal stop;
    device::StopSignal done; // the worker's end, to wake the wait below
    learnStop.store(&stop);
    const auto previous = std::signal(SIGINT, onInterrupt);
    device::LearnResult result;
    QThread* worker = QThread::create([&] {
        result = device::RemoconLearn(port, stop);
        done.request();
    });
    worker->start();
#ifndef Q_OS_WIN
    // Sleeps until input, its end, or the end of the exchange.
    bool stdinOpen = true;
    while (!done.requested()) {
        pollfd p[2] = {{stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}, {done.waitHandle(), POLLIN, 0}};
        if (::poll(p, 2, done.waitHandle() >= 0 ? -1 : 100) <= 0 || p[0].revents == 0) {
            continue;
        }
        char buf[256];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
            stdinOpen = false;
            stop.request();
        }
    }
#else
    // Windows cannot wait on a pipe together with the exchange: a pipe is looked at every
    // 100 ms, and has ended once its writer has closed it. A file ends at once, as on POSIX;
    // a console is left to Ctrl-C, and the wait then sleeps until the exchange ends.
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type =
        in == nullptr || in == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : ::GetFileType(in);
    if (type == FILE_TYPE_DISK) {
        stop.request();
    }
    const HANDLE ended = static_cast<HANDLE>(done.waitEvent());
    while (!done.requested()) {
        DWORD available = 0;
        const bool watchPipe = type == FILE_TYPE_PIPE && !stop.requested();
        if (watchPipe) {
            if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) {
                stop.request();
            } else if (available > 0) {
                char buf[256];
                DWORD n = 0;
                ::ReadFile(in, buf, std::min<DWORD>(available, sizeof buf), &n, nullptr);
            }
        }
        if (ended != nullptr) {
            ::WaitForSingleObject(ended, watchPipe ? 100 : INFINITE);
        } else {
            ::Sleep(100);
        }
    }
#endif
    worker->wait();
    delete worker;
    done.requested(); // the hand-over of result, for the thread sanitizer
    std::signal(SIGINT, previous);
    learnStop.store(nullptr);
    return result;
}

int finish(const QString& error) {
    if (!error.isEmpty()) {
        out(error);
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

int remoconCommand(QStringList args) {
    if (const auto exit = usageRequested(args, RemoconUsage)) {
        return *exit;
    }
    const QString sub = args.takeFirst();
    device::PortRef port;
    if (sub == QLatin1String("probe") || sub == QLatin1String("learn")) {
        if (!takePort(args, port) || !args.isEmpty()) {
            err(QString::fromUtf8(RemoconUsage));
            return ExitUsage;
        }
        if (sub == QLatin1String("learn")) {
            const device::LearnResult r = learn(port);
            if (r.error.isEmpty()) {
                out(QString::fromStdString(r.code));
            }
            return finish(r.error);
        }
        const device::PresenceResult r = device::RemoconPresence(port);
        if (!r.opened) {
            return finish(device::remoconPortErrorText());
        }
        if (r.answer < 0) {
            out(QStringLiteral("no answer"));
            return ExitFailed;
        }
        out(QStringLiteral("answer 0x") +
            QStringLiteral("%1").arg(r.answer, 2, 16, QLatin1Char('0')).toUpper());
        return ExitOk;
    }
    if (sub == QLatin1String("send")) {
        QString portIndex, file;
        bool hasPort = false, hasFile = false;
        if (!takePort(args, port) ||
            !takeOption(args, QStringLiteral("--port"), portIndex, hasPort) ||
            !takeOption(args, QStringLiteral("--file"), file, hasFile) || !hasPort ||
            args.size() != (hasFile ? 0 : 1)) {
            err(QString::fromUtf8(RemoconUsage));
            return ExitUsage;
        }
        bool ok = false;
        const int index = portIndex.toInt(&ok);
        if (!ok || index < 0 || index > 3) {
            err(QStringLiteral("--port takes 0 to 3"));
            return ExitUsage;
        }
        QByteArray code;
        if (hasFile) {
            // A code file holds 480 digits; a folder, a FIFO or a huge file is not read.
            const files::ReadResult f = files::readRegularFile(folders::toPath(file), 65536);
            if (f.status != files::ReadStatus::Ok) {
                err(QStringLiteral("cannot read %1").arg(file));
                return ExitFailed;
            }
            code = f.bytes.trimmed();
        } else {
            code = args.first().toLatin1();
        }
        return finish(device::SendRemocon(code.toStdString(), index, port));
    }
    return unknownCommand(QStringLiteral("remocon command"), sub, RemoconUsage);
}

int relayCommand(QStringList args) {
    if (const auto exit = usageRequested(args, RelayUsage)) {
        return *exit;
    }
    const QString sub = args.takeFirst();
    if (sub != QLatin1String("send")) {
        return unknownCommand(QStringLiteral("relay command"), sub, RelayUsage);
    }
    device::PortRef port;
    QString relay, action;
    bool hasRelay = false, hasAction = false;
    if (!takePort(args, port) || !takeOption(args, QStringLiteral("--relay"), relay, hasRelay) ||
        !takeOption(args, QStringLiteral("--action"), action, hasAction) || !hasRelay ||
        !hasAction || !args.isEmpty()) {
        err(QString::fromUtf8(RelayUsage));
        return ExitUsage;
    }
    bool ok = false;
    const int act = action.toInt(&ok);
    if (!ok || act < 0 || act > 2) {
        err(QStringLiteral("--action takes 0, 1 or 2"));
        return ExitUsage;
    }
    // Read as the command editor reads its field: "abc" is refused, not relay 0.
    const std::optional<int> number = device::relayNumberInField(relay);
    if (!number) {
        err(device::relayNumberRefusedText());
        return ExitUsage;
    }
    ConsoleHandler console;
    return device::RelayTest(QString::number(*number), act, port, nullptr) ? ExitOk : ExitFailed;
}

} // namespace kiki::cli
