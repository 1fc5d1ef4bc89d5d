// One running program: the message format, a second start handing over from a process of
// its own, garbage on the channel, a first program that died, and the program itself
// started twice.
#include "SingleInstance.h"
#include "Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using kiki::instance::Decoded;
using kiki::instance::SingleInstance;

namespace {

// A name no other test run and no real program uses.
QString uniqueName() {
    static int serial = 0;
    return QStringLiteral("kikitest-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
}

// This test program started again as the second start: "--send NAME MESSAGE" prints the
// role it got; "--hold NAME" becomes the first start, says "ready" and serves until killed.
struct Child {
    QProcess process;
    void start(const QStringList& arguments) {
        process.start(QCoreApplication::applicationFilePath(), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
};

int roleCode(SingleInstance::Role role) {
    switch (role) {
    case SingleInstance::Role::First:
        return 10;
    case SingleInstance::Role::HandedOver:
        return 11;
    case SingleInstance::Role::Alone:
        return 12;
    }
    return 13;
}

// Runs the event loop until the spy has a signal or the time is up.
bool waitForSignal(QSignalSpy& spy, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (spy.isEmpty() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return !spy.isEmpty();
}

// Sends a message from a process of its own and waits for it, serving the event loop.
int sendFromChild(const QString& name, const QString& message) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--send"), name, message});
    if (!child.waitForStarted()) {
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    while (child.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        child.waitForFinished(10);
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    return child.exitCode();
}

// Raw bytes written to the channel of a running first start, as a stray program might.
// keepOpen leaves the connection open without another byte.
struct RawClient {
#ifdef _WIN32
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~RawClient() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    bool write(const QString& channel, const QByteArray& bytes) {
        for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
            handle =
                CreateFileW(reinterpret_cast<const wchar_t*>(channel.utf16()),
                            GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                QThread::msleep(20);
            }
        }
        DWORD written = 0;
        return handle != INVALID_HANDLE_VALUE &&
               (bytes.isEmpty() || WriteFile(handle, bytes.constData(),
                                             static_cast<DWORD>(bytes.size()), &written, nullptr));
    }
#else
    int fd = -1;
    ~RawClient() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    bool write(const QString& channel, const QByteArray& bytes) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(channel);
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return false;
        }
        return bytes.isEmpty() || ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()),
                                         MSG_NOSIGNAL) == bytes.size();
    }
#endif
};

QByteArray header(const char* magic, quint32 length) {
    QByteArray bytes(magic, 4);
    for (int i = 0; i < 4; ++i) {
        bytes.append(static_cast<char>((length >> (8 * i)) & 0xff));
    }
    return bytes;
}

// ---- The message format ----

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    Decoded expected;
    QString text;
};

TEST(SingleInstanceMessage, Decoding) {
    const QString path = QStringLiteral(u"/home/利用者/パネル 置き場/機器操作A.tbl");
    const QByteArray sound = kiki::instance::encodeMessage(path);
    QByteArray longest = header("KPO1", kiki::instance::MaxMessageBytes);
    longest.append(QByteArray(kiki::instance::MaxMessageBytes, 'a'));
    const DecodeCase cases[] = {
        {"a path", sound, Decoded::Done, path},
        {"nothing to open", kiki::instance::encodeMessage(QString()), Decoded::Done, QString()},
        {"the longest message", longest, Decoded::Done,
         QString(kiki::instance::MaxMessageBytes, u'a')},
        {"no byte yet", QByteArray(), Decoded::NeedMore, {}},
        {"half the magic", "KP", Decoded::NeedMore, {}},
        {"header only", sound.first(8), Decoded::NeedMore, {}},
        {"payload cut short", sound.chopped(1), Decoded::NeedMore, {}},
        {"wrong magic at once", "GET / HTTP/1.0\r\n", Decoded::Bad, {}},
        {"wrong first byte", "X", Decoded::Bad, {}},
        {"length over the limit",
         header("KPO1", kiki::instance::MaxMessageBytes + 1),
         Decoded::Bad,
         {}},
        {"length of 4 GiB", header("KPO1", 0xffffffffu), Decoded::Bad, {}},
        {"bytes after the message", sound + "x", Decoded::Bad, {}},
        {"NUL inside", header("KPO1", 3) + QByteArray("a\0b", 3), Decoded::Bad, {}},
        {"invalid UTF-8", header("KPO1", 2) + "\xff\xfe", Decoded::Bad, {}},
        {"UTF-8 cut inside a character", header("KPO1", 2) + "\xe6\xa9", Decoded::Bad, {}},
    };
    for (const DecodeCase& c : cases) {
        QString text = QStringLiteral("untouched");
        const Decoded got = kiki::instance::decodeMessage(c.bytes, &text);
        EXPECT_EQ(got, c.expected) << c.name;
        if (c.expected == Decoded::Done) {
            EXPECT_EQ(text, c.text) << c.name;
        } else {
            EXPECT_EQ(text, QStringLiteral("untouched")) << c.name;
        }
    }
}

// ---- Two starts ----

TEST(SingleInstance, SecondStartHandsItsMessageOver) {
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::First);
    QSignalSpy received(&first, &SingleInstance::received);

    const QString messages[] = {
        QString(), // a start without a path: only brought to the front
        QStringLiteral(u"/home/利用者/パネル 置き場/機器操作A.tbl"),
        QStringLiteral("C:\\Users\\u\\Documents\\") + QString(3000, u'x') + QStringLiteral(".tbl"),
    };
    for (const QString& message : messages) {
        received.clear();
        EXPECT_EQ(sendFromChild(name, message), roleCode(SingleInstance::Role::HandedOver));
        ASSERT_TRUE(waitForSignal(received, 5000)) << message.left(40).toStdString();
        EXPECT_EQ(received.takeFirst().at(0).toString(), message);
    }
    // Nothing more arrives than was sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
}

TEST(SingleInstance, OtherNamesAreOtherPrograms) {
    SingleInstance first(uniqueName());
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::First);
    SingleInstance other(uniqueName());
    EXPECT_EQ(other.start(QString()), SingleInstance::Role::First);
}

struct GarbageCase {
    const char* name;
    QByteArray bytes;
};

// Stray bytes are dropped without a message and do not stop the next start from handing
// over, not even a connection that never sends anything and stays open.
TEST(SingleInstance, GarbageIsIgnored) {
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::First);
    QSignalSpy received(&first, &SingleInstance::received);
    const GarbageCase cases[] = {
        {"text of another protocol", "GET / HTTP/1.0\r\n\r\n"},
        {"a length over the limit", header("KPO1", 0x7fffffff) + "abc"},
        {"invalid UTF-8", header("KPO1", 2) + "\xff\xfe"},
        {"a message cut short", header("KPO1", 10) + "abc"},
        {"silent and left open", QByteArray()},
    };
    std::vector<std::unique_ptr<RawClient>> clients;
    for (const GarbageCase& c : cases) {
        clients.push_back(std::make_unique<RawClient>());
        EXPECT_TRUE(clients.back()->write(first.channelName(), c.bytes)) << c.name;
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
#ifdef _WIN32
        // The pipe serves one client at a time: let the open ones go.
        if (c.bytes.isEmpty() || c.bytes.startsWith("KPO1")) {
            clients.pop_back();
        }
#endif
    }
    EXPECT_TRUE(received.isEmpty());

    const QString path = QStringLiteral(u"/tmp/機器操作Z.tbl");
    EXPECT_EQ(sendFromChild(name, path), roleCode(SingleInstance::Role::HandedOver));
    ASSERT_TRUE(waitForSignal(received, 5000));
    EXPECT_EQ(received.takeFirst().at(0).toString(), path);
}

// A first start that was killed leaves nothing that stops the next one.
TEST(SingleInstance, AKilledFirstStartIsReplaced) {
    const QString name = uniqueName();
    Child holder;
    holder.start({QStringLiteral("--hold"), name});
    ASSERT_TRUE(holder.process.waitForReadyRead(10000));
    ASSERT_TRUE(holder.process.readAll().startsWith("ready"));
    // While it runs, it is the program another start hands over to.
    EXPECT_EQ(sendFromChild(name, QString()), roleCode(SingleInstance::Role::HandedOver));

    holder.process.kill();
    ASSERT_TRUE(holder.process.waitForFinished());
    SingleInstance next(name);
#ifndef _WIN32
    EXPECT_TRUE(QFile::exists(next.channelName())); // the dead program's socket
#endif
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(next.start(QString()), SingleInstance::Role::First);
    EXPECT_LT(timer.elapsed(), 2000);
}

#ifndef _WIN32
// A first start that no longer serves its channel (hung) does not hang the next start: after
// the time limit it goes on alone.
TEST(SingleInstance, AnUnresponsiveFirstStartIsNotWaitedForEver) {
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::First);
    // No event loop runs here while the second start waits.
    SingleInstance second(name);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(second.start(QStringLiteral("/tmp/x.tbl"), 500), SingleInstance::Role::Alone);
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_LT(timer.elapsed(), 3000);
}
#endif

#ifndef _WIN32
// Where the channel cannot be made (a folder stands in the socket's place), the first start
// goes on alone without keeping the lock, so later starts do not wait for it.
TEST(SingleInstance, NoChannelKeepsNoLock) {
    const QString name = uniqueName();
    SingleInstance probe(name);
    ASSERT_TRUE(QDir().mkpath(probe.channelName()));
    struct Remove {
        QString path;
        ~Remove() { QDir().rmdir(path); }
    } remove{probe.channelName()};

    SingleInstance first(name);
    EXPECT_EQ(first.start(QString()), SingleInstance::Role::Alone);
    SingleInstance second(name);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(second.start(QStringLiteral("/tmp/x.tbl"), 5000), SingleInstance::Role::Alone);
    EXPECT_LT(timer.elapsed(), 1000); // not the 5 s spent waiting for an answer
}
#endif

#ifdef _WIN32
// Pipe names are seen by every user: the pipe's owner is this user, and its protected DACL
// lets this user alone in. (Whether a pipe of another user is refused cannot be tried where
// every process runs as one user, as under Wine.)
TEST(SingleInstance, ThePipeAdmitsThisUserAlone) {
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::First);

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    CloseHandle(token);
    const PSID ours = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;

    const HANDLE pipe = CreateFileW(first.channelName().toStdWString().c_str(), READ_CONTROL, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(pipe, SE_KERNEL_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(owner && EqualSid(owner, ours));
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), ours));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    LocalFree(descriptor);
    CloseHandle(pipe);

    // Our own server is still handed messages.
    EXPECT_EQ(sendFromChild(name, QStringLiteral("C:/x.tbl")),
              roleCode(SingleInstance::Role::HandedOver));
}
#endif

// ---- The program started twice ----

#if defined(KIKI_PROGRAM) && !defined(_WIN32)
struct ProgramHome {
    QTemporaryDir dir;
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("KIKIPANEL_SETTINGS_FILE"),
                   dir.filePath(QStringLiteral("settings.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    QString work() const {
        return dir.filePath(QStringLiteral(u"Documents/ヴァントレルパネル作業"));
    }
    void start(QProcess& p, const QStringList& arguments) const {
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(KIKI_PROGRAM), arguments);
    }
};

bool waitUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A 2 x 1 panel of 20 x 10 pixel buttons and its bitmap (24-bit, white).
void writePanel(const QString& folder) {
    const std::string table =
        "a.bmp\r\n20,10,2,1\r\n        \r\n\r\n" +
        kiki::cp932::fromUnicode(QStringLiteral(u"<バッファローリモコンデータ>")) + "\r\n<END>\r\n";
    writeFile(QDir(folder).filePath(QStringLiteral(u"機器操作A.tbl")),
              QByteArray::fromStdString(table));
    QByteArray bmp("BM", 2);
    const int rowBytes = 40 * 3;
    const quint32 size = 54 + rowBytes * 10;
    auto put32 = [&bmp](quint32 v) {
        for (int i = 0; i < 4; ++i) {
            bmp.append(static_cast<char>((v >> (8 * i)) & 0xff));
        }
    };
    auto put16 = [&bmp](quint16 v) {
        bmp.append(static_cast<char>(v & 0xff));
        bmp.append(static_cast<char>(v >> 8));
    };
    put32(size);
    put32(0);
    put32(54);
    put32(40);
    put32(40);
    put32(10);
    put16(1);
    put16(24);
    put32(0);
    put32(static_cast<quint32>(rowBytes * 10));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    bmp.append(QByteArray(rowBytes * 10, '\xff'));
    writeFile(QDir(folder).filePath(QStringLiteral("a.bmp")), bmp);
}

// The running program opens the panel a second start names (its editor locks the panel),
// the second start ends at once; a start without a path ends too; once the first program
// has been killed, the next start is the running program.
TEST(SingleInstanceProgram, SecondStartOpensThePanelInTheRunningProgram) {
    ProgramHome home;
    ASSERT_TRUE(QDir().mkpath(home.work()));
    ASSERT_TRUE(QDir().mkpath(home.dir.filePath(QStringLiteral("run"))));
    QFile::setPermissions(home.dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writePanel(home.work());
    const QString lock = QDir(home.work()).filePath(QStringLiteral(u"機器操作A.tbl.lock"));

    QProcess first;
    home.start(first, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitUntil(
        [&] {
            return !QDir(home.dir.filePath(QStringLiteral("run")))
                        .entryList({QStringLiteral("kikipanel-*.sock")}, QDir::System)
                        .isEmpty();
        },
        20000));
    EXPECT_FALSE(QFile::exists(lock));

    struct Start {
        const char* name;
        QStringList arguments;
        QString workingDirectory;
    };
    const Start starts[] = {
        {"without a path", {}, home.dir.path()},
        {"a path relative to the second start's folder",
         {QStringLiteral(u"機器操作A.tbl")},
         home.work()},
    };
    for (const Start& s : starts) {
        QProcess second;
        second.setProcessEnvironment(home.environment());
        second.setWorkingDirectory(s.workingDirectory);
        second.start(QStringLiteral(KIKI_PROGRAM), s.arguments);
        ASSERT_TRUE(second.waitForStarted()) << s.name;
        EXPECT_TRUE(second.waitForFinished(20000)) << s.name;
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << s.name;
        EXPECT_EQ(second.exitCode(), 0) << s.name;
    }
    // The panel editor is open in the first program: the panel is locked.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(lock); }, 20000));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    ASSERT_TRUE(first.waitForFinished());
    QFile::remove(lock);
    QProcess next;
    home.start(next, {});
    ASSERT_TRUE(next.waitForStarted());
    // It stays: it is the running program now, not a second start handing over to nobody.
    EXPECT_FALSE(next.waitForFinished(3000));
    EXPECT_EQ(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished();
}
#endif

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The channels of this run in a folder of its own (the child processes inherit it).
    std::unique_ptr<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("KIKI_TEST_RUNTIME")) {
        runtime = std::make_unique<QTemporaryDir>();
        qputenv("KIKI_TEST_RUNTIME", "1");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == QStringLiteral("--send")) {
        SingleInstance second(arguments[2]);
        return roleCode(second.start(arguments[3]));
    }
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--hold")) {
        SingleInstance first(arguments[2]);
        if (first.start(QString()) != SingleInstance::Role::First) {
            return 1;
        }
        std::cout << "ready" << std::endl;
        return QCoreApplication::exec(); // until killed
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
