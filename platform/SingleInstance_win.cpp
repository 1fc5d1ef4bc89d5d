// The running program owns a named pipe whose name carries the user and the session; the
// system removes it when the program ends, however it ends. Creating it with
// FILE_FLAG_FIRST_PIPE_INSTANCE is what decides, atomically, which start is the first. A
// thread of its own serves the pipe with overlapped I/O, so the window never waits on it.
// Pipe names are machine-wide: the pipe admits this user alone and no remote client, and a
// start hands its message only to a server that runs as this user.
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <thread>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <sddl.h>
#include <vector>

namespace kiki::instance {
namespace {

constexpr int ReceiveLimitMs = 3000;
constexpr DWORD BufferBytes = 4096;

QString userName() {
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size)) {
        return QStringLiteral("user");
    }
    QString text = QString::fromWCharArray(name);
    text.replace(u'\\', u'_');
    return text;
}

DWORD sessionId() {
    DWORD id = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &id)) {
        return 0;
    }
    return id;
}

DWORD remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<DWORD>(std::max<qint64>(0, deadline.remainingTime()));
}

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset(HANDLE handle = nullptr) {
        if (h && h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
        h = handle;
    }
    bool valid() const { return h && h != INVALID_HANDLE_VALUE; }
};

// One read or write on an overlapped handle, ended by its completion, the stop event or the
// deadline. The number of bytes moved, or -1.
long long transfer(HANDLE file, bool write, void* data, DWORD size, const QDeadlineTimer& deadline,
                   HANDLE stop) {
    Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done.valid()) {
        return -1;
    }
    OVERLAPPED o{};
    o.hEvent = done.h;
    DWORD moved = 0;
    const BOOL ok =
        write ? WriteFile(file, data, size, &moved, &o) : ReadFile(file, data, size, &moved, &o);
    if (!ok && GetLastError() != ERROR_IO_PENDING) {
        return -1;
    }
    HANDLE waits[2] = {done.h, stop};
    const DWORD count = stop ? 2 : 1;
    const DWORD result = WaitForMultipleObjects(count, waits, FALSE, remainingMs(deadline));
    if (result != WAIT_OBJECT_0) {
        CancelIoEx(file, &o);
    }
    if (!GetOverlappedResult(file, &o, &moved, TRUE)) {
        return -1;
    }
    return result == WAIT_OBJECT_0 || moved > 0 ? static_cast<long long>(moved) : -1;
}

bool transferAll(HANDLE file, bool write, char* data, DWORD size, const QDeadlineTimer& deadline,
                 HANDLE stop) {
    DWORD done = 0;
    while (done < size) {
        const long long n = transfer(file, write, data + done, size - done, deadline, stop);
        if (n <= 0) {
            return false;
        }
        done += static_cast<DWORD>(n);
    }
    return true;
}

// The user a process runs as, as a SID in its own buffer; empty when it cannot be told.
std::vector<BYTE> userSidOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return {};
    }
    const Handle tokenHandle(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) {
        return {};
    }
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid)) {
        return {};
    }
    const DWORD length = GetLengthSid(sid);
    std::vector<BYTE> copy(length);
    if (!CopySid(length, copy.data(), sid)) {
        return {};
    }
    return copy;
}

std::vector<BYTE> ownSid() {
    return userSidOf(GetCurrentProcess());
}

// A security descriptor that lets this user alone (owner and only entry of a protected DACL)
// open the pipe: pipe names are seen by every user of the machine.
struct OwnUserOnly {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{};
    OwnUserOnly() {
        std::vector<BYTE> sid = ownSid();
        wchar_t* sidText = nullptr;
        if (sid.empty() || !ConvertSidToStringSidW(reinterpret_cast<PSID>(sid.data()), &sidText)) {
            return;
        }
        const std::wstring sddl =
            L"O:" + std::wstring(sidText) + L"D:P(A;;GA;;;" + std::wstring(sidText) + L")";
        LocalFree(sidText);
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                  &descriptor, nullptr)) {
            descriptor = nullptr;
            return;
        }
        attributes.nLength = sizeof attributes;
        attributes.lpSecurityDescriptor = descriptor;
        attributes.bInheritHandle = FALSE;
    }
    ~OwnUserOnly() {
        if (descriptor) {
            LocalFree(descriptor);
        }
    }
    OwnUserOnly(const OwnUserOnly&) = delete;
    OwnUserOnly& operator=(const OwnUserOnly&) = delete;
    bool valid() const { return descriptor != nullptr; }
};

// Whether the process serving a pipe runs as this user. Anyone may make a pipe of a given
// name first; a message goes only to a server of our own.
bool servedByThisUser(HANDLE client) {
    ULONG serverPid = 0;
    if (!GetNamedPipeServerProcessId(client, &serverPid)) {
        return false;
    }
    const Handle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverPid));
    if (!server.valid()) {
        return false;
    }
    const std::vector<BYTE> theirs = userSidOf(server.h);
    const std::vector<BYTE> ours = ownSid();
    return !theirs.empty() && !ours.empty() &&
           EqualSid(reinterpret_cast<PSID>(const_cast<BYTE*>(theirs.data())),
                    reinterpret_cast<PSID>(const_cast<BYTE*>(ours.data())));
}

// What a try to hand a message over came to.
enum class Sent { Yes, No, ToAnotherUser };

} // namespace

struct SingleInstance::Impl {
    SingleInstance* q = nullptr;
    std::wstring pipeName;
    Handle pipe;
    Handle stop;
    std::thread server;

    ~Impl() {
        if (server.joinable()) {
            SetEvent(stop.h);
            server.join();
        }
    }

    // Reads one message from a connected client; answers it when it is sound.
    bool receive(QString* text) {
        const QDeadlineTimer deadline(ReceiveLimitMs);
        QByteArray bytes;
        char chunk[BufferBytes];
        for (;;) {
            const long long n = transfer(pipe.h, false, chunk, sizeof chunk, deadline, stop.h);
            if (n <= 0) {
                return false;
            }
            bytes.append(chunk, static_cast<qsizetype>(n));
            switch (decodeMessage(bytes, text)) {
            case Decoded::NeedMore:
                continue;
            case Decoded::Bad:
                return false;
            case Decoded::Done:
                break;
            }
            char ack = AckByte;
            if (!transferAll(pipe.h, true, &ack, 1, deadline, stop.h)) {
                return false;
            }
            // Disconnecting throws away what the client has not read yet: wait until it has
            // read the answer and closed its end.
            char rest = 0;
            transfer(pipe.h, false, &rest, 1, deadline, stop.h);
            return true;
        }
    }

    void serve() {
        for (;;) {
            Handle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            if (!connected.valid()) {
                return;
            }
            OVERLAPPED o{};
            o.hEvent = connected.h;
            bool isConnected = ConnectNamedPipe(pipe.h, &o) != 0;
            if (!isConnected) {
                const DWORD error = GetLastError();
                if (error == ERROR_PIPE_CONNECTED) {
                    isConnected = true;
                } else if (error == ERROR_IO_PENDING) {
                    HANDLE waits[2] = {connected.h, stop.h};
                    const DWORD result = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
                    if (result != WAIT_OBJECT_0) {
                        CancelIoEx(pipe.h, &o);
                        DWORD ignored = 0;
                        GetOverlappedResult(pipe.h, &o, &ignored, TRUE);
                        return; // asked to stop
                    }
                    DWORD ignored = 0;
                    isConnected = GetOverlappedResult(pipe.h, &o, &ignored, FALSE) != 0;
                } else if (error != ERROR_NO_DATA) {
                    return;
                }
            }
            QString text;
            if (isConnected && receive(&text)) {
                QMetaObject::invokeMethod(
                    q, [q = q, text] { emit q->received(text); }, Qt::QueuedConnection);
            }
            DisconnectNamedPipe(pipe.h);
            if (WaitForSingleObject(stop.h, 0) == WAIT_OBJECT_0) {
                return;
            }
        }
    }

    // Hands the message to the program that owns the pipe, when it runs as this user.
    Sent send(QByteArray message, const QDeadlineTimer& deadline) {
        Handle client(CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
        if (!client.valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_PIPE_BUSY) {
                // Serving another start: wait for the pipe, then the caller tries again.
                WaitNamedPipeW(pipeName.c_str(), std::max<DWORD>(1, remainingMs(deadline)));
            }
            // Our own pipe lets us in: one that refuses us is another user's.
            return error == ERROR_ACCESS_DENIED ? Sent::ToAnotherUser : Sent::No;
        }
        if (!servedByThisUser(client.h)) {
            return Sent::ToAnotherUser;
        }
        if (!transferAll(client.h, true, message.data(), static_cast<DWORD>(message.size()),
                         deadline, nullptr)) {
            return Sent::No;
        }
        char ack = 0;
        return transfer(client.h, false, &ack, 1, deadline, nullptr) == 1 && ack == AckByte
                   ? Sent::Yes
                   : Sent::No;
    }
};

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    d->pipeName = (QStringLiteral("\\\\.\\pipe\\") + name + u'-' + userName() + u'-' +
                   QString::number(sessionId()))
                      .toStdWString();
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::channelName() const {
    return QString::fromStdWString(d->pipeName);
}

SingleInstance::Role SingleInstance::start(const QString& message, int timeoutMs) {
    if (d->server.joinable()) {
        return Role::First;
    }
    const QByteArray bytes = encodeMessage(message);
    const QDeadlineTimer deadline(timeoutMs);
    // Only this user may open the pipe, and only from this computer.
    OwnUserOnly security;
    if (!security.valid()) {
        return Role::Alone;
    }
    for (;;) {
        HANDLE pipe = CreateNamedPipeW(
            d->pipeName.c_str(),
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            BufferBytes, BufferBytes, 0, &security.attributes);
        if (pipe != INVALID_HANDLE_VALUE) {
            d->pipe.reset(pipe);
            d->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            if (!d->stop.valid()) {
                d->pipe.reset();
                return Role::Alone;
            }
            d->server = std::thread([impl = d.get()] { impl->serve(); });
            return Role::First;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_PIPE_BUSY) {
            return Role::Alone;
        }
        // Another program owns the name: ours, or one of another user who took it first,
        // who gets nothing from us (we go on alone at once).
        switch (d->send(bytes, deadline)) {
        case Sent::Yes:
            return Role::HandedOver;
        case Sent::ToAnotherUser:
            return Role::Alone;
        case Sent::No:
            break;
        }
        if (deadline.hasExpired()) {
            return Role::Alone;
        }
        QThread::msleep(20);
    }
}

} // namespace kiki::instance
