// The running program holds an exclusive flock() on a lock file for as long as it runs and
// listens on a Unix-domain socket beside it, both in the user's private runtime folder. The
// kernel drops the lock when the program ends, however it ends, so the lock tells whether a
// program runs; a socket file left by a crash is simply replaced by the next first start.
#include "SingleInstance.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace kiki::instance {
namespace {

// How long a connected sender may take to deliver its message.
constexpr int ReceiveLimitMs = 3000;

// The desktop session: a program on another display is another program.
QString sessionName() {
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qgetenv("DISPLAY");
    }
    QString name;
    for (const char c : display) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        name += plain ? QChar(QLatin1Char(c)) : QChar(u'_');
    }
    return name.isEmpty() ? QStringLiteral("none") : name;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool fillAddress(const QByteArray& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

// One accepted connection, read without blocking until a whole message has arrived.
struct Connection {
    int fd = -1;
    QByteArray bytes;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> limit;
    ~Connection() { closeFd(fd); }
};

} // namespace

struct SingleInstance::Impl {
    SingleInstance* q = nullptr;
    QString folder;
    QString base;
    int lockFd = -1;
    int listenFd = -1;
    std::unique_ptr<QSocketNotifier> listenNotifier;
    std::vector<std::unique_ptr<Connection>> connections;

    QString socketPath() const { return QDir(folder).filePath(base + QStringLiteral(".sock")); }
    QString lockPath() const { return QDir(folder).filePath(base + QStringLiteral(".lock")); }

    ~Impl() {
        connections.clear();
        listenNotifier.reset();
        if (listenFd >= 0) {
            closeFd(listenFd);
            ::unlink(QFile::encodeName(socketPath()).constData());
        }
        closeFd(lockFd); // releases the lock
    }

    bool listen() {
        sockaddr_un address;
        const QByteArray path = QFile::encodeName(socketPath());
        if (!fillAddress(path, address)) {
            return false;
        }
        ::unlink(path.constData()); // left by a program that crashed: we hold the lock
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd < 0) {
            return false;
        }
        if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd, 8) != 0) {
            closeFd(listenFd);
            return false;
        }
        ::chmod(path.constData(), 0600);
        listenNotifier = std::make_unique<QSocketNotifier>(listenFd, QSocketNotifier::Read);
        QObject::connect(listenNotifier.get(), &QSocketNotifier::activated, q,
                         [this] { acceptAll(); });
        return true;
    }

    void acceptAll() {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                return; // EAGAIN, or a connection that went away again
            }
            // Only this user's programs may talk to us (the folder is private too).
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                peer.uid != ::getuid()) {
                ::close(fd);
                continue;
            }
            auto connection = std::make_unique<Connection>();
            Connection* c = connection.get();
            c->fd = fd;
            c->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(c->notifier.get(), &QSocketNotifier::activated, q,
                             [this, c] { readFrom(c); });
            c->limit = std::make_unique<QTimer>();
            c->limit->setSingleShot(true);
            QObject::connect(c->limit.get(), &QTimer::timeout, q, [this, c] { drop(c); });
            c->limit->start(ReceiveLimitMs);
            connections.push_back(std::move(connection));
        }
    }

    // Deferred: the connection's own notifier or timer is what calls.
    void drop(Connection* c) {
        c->notifier->setEnabled(false);
        c->limit->stop();
        QTimer::singleShot(0, q, [this, c] {
            std::erase_if(connections, [c](const auto& held) { return held.get() == c; });
        });
    }

    void readFrom(Connection* c) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                c->bytes.append(chunk, n);
                if (c->bytes.size() > MaxMessageBytes + 64) {
                    drop(c);
                    return;
                }
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            drop(c); // closed before a whole message, or an error
            return;
        }
        QString text;
        switch (decodeMessage(c->bytes, &text)) {
        case Decoded::NeedMore:
            return;
        case Decoded::Bad:
            drop(c);
            return;
        case Decoded::Done:
            break;
        }
        const char ack = AckByte;
        (void)::send(c->fd, &ack, 1, MSG_NOSIGNAL);
        drop(c);
        // Delivered from the event loop, never from inside the notifier.
        QMetaObject::invokeMethod(
            q, [q = q, text] { emit q->received(text); }, Qt::QueuedConnection);
    }

    // Hands the message to the program that holds the lock. False when it cannot be
    // reached or does not answer before the deadline.
    bool send(const QByteArray& message, const QDeadlineTimer& deadline) {
        sockaddr_un address;
        if (!fillAddress(QFile::encodeName(socketPath()), address)) {
            return false;
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        struct Closer {
            int& fd;
            ~Closer() { closeFd(fd); }
        } closer{fd};
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return false;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::getuid()) {
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        qsizetype sent = 0;
        while (sent < message.size()) {
            const ssize_t n = ::send(fd, message.constData() + sent,
                                     static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, remainingMs(deadline)) <= 0) {
                    return false;
                }
                continue;
            }
            return false;
        }
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, remainingMs(deadline));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                return false;
            }
            char ack = 0;
            const ssize_t n = ::recv(fd, &ack, 1, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return n == 1 && ack == AckByte;
        }
    }
};

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    // The user's own runtime folder (XDG_RUNTIME_DIR, or a private one Qt makes).
    d->folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    d->base = name + u'-' + sessionName();
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::channelName() const {
    return d->socketPath();
}

SingleInstance::Role SingleInstance::start(const QString& message, int timeoutMs) {
    if (d->lockFd >= 0) {
        return Role::First;
    }
    if (d->folder.isEmpty() || !QDir().mkpath(d->folder)) {
        return Role::Alone;
    }
    const QByteArray lockPath = QFile::encodeName(d->lockPath());
    int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Role::Alone;
    }
    const QByteArray bytes = encodeMessage(message);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            d->lockFd = fd;
            if (d->listen()) {
                return Role::First;
            }
            // Nobody can reach us (something else holds the socket's name): a later start
            // must not wait for us, it goes on alone at once as we do.
            closeFd(d->lockFd);
            return Role::Alone;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return Role::Alone;
        }
        if (d->send(bytes, deadline)) {
            ::close(fd);
            return Role::HandedOver;
        }
        // The running program may be between taking the lock and listening, or ending.
        if (deadline.hasExpired()) {
            ::close(fd);
            return Role::Alone;
        }
        QThread::msleep(20);
    }
}

} // namespace kiki::instance
