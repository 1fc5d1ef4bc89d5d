#pragma once
// One running program per user and desktop session. The first start listens on a local
// channel of its own (a Unix-domain socket guarded by a kernel file lock on POSIX, a named
// pipe on Windows); a later start hands its message (the path of a panel to open, or nothing
// to bring the program to the front) to the running one and ends. Nothing is polled: a
// program that crashed leaves neither a lock nor a pipe, and its socket file is replaced.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace kiki::instance {

// The most a message may carry; a longer one is refused as garbage.
inline constexpr qsizetype MaxMessageBytes = 64 * 1024;

// A message on the wire: four bytes of magic, the payload's length (32 bits, little-endian)
// and the payload in UTF-8.
QByteArray encodeMessage(const QString& text);

// Reading a message as its bytes arrive.
enum class Decoded { NeedMore, Done, Bad };
// Done puts the text into *text. Bad for a wrong magic, a length over MaxMessageBytes, bytes
// after the message, a NUL character or invalid UTF-8.
Decoded decodeMessage(const QByteArray& bytes, QString* text);

// The byte a receiver answers a sound message with.
inline constexpr char AckByte = 'K';

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name tells programs apart (tests use names of their own); the user and the desktop
    // session are added to it.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Role {
        First,      // no other program ran: this one now receives the messages
        HandedOver, // the running program took the message; this one should end
        Alone,      // neither (no channel could be made, or the running one did not answer
                    // within timeoutMs): go on as a program of its own
    };
    Role start(const QString& message, int timeoutMs = 5000);

    // Where the channel lives (socket path or pipe name), for messages and tests.
    QString channelName() const;

signals:
    // A message another start handed over, delivered on this object's thread.
    void received(const QString& message);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kiki::instance
