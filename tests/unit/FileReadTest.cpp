// Reading files that users and tables name: the head of a file with its size, and two files
// compared side by side, also once they have been compared before.
#include "FileRead.h"
#include "Folders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kiki;
using files::Compared;

namespace {

class FileRead : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::filesystem::path write(const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        return folders::toPath(f.fileName());
    }
    std::filesystem::path path(const char* name) const {
        return folders::toPath(dir.filePath(QString::fromUtf8(name)));
    }
};

// Three pieces and a bit, so that a difference can lie in a later piece than the first.
QByteArray pattern() {
    QByteArray b(3 * 128 * 1024 + 77, '\0');
    for (qsizetype i = 0; i < b.size(); ++i) {
        b[i] = static_cast<char>(i * 31 + 7);
    }
    return b;
}

TEST_F(FileRead, HeadGivesTheFirstBytesAndTheSize) {
    const QByteArray b = pattern();
    QByteArray head;
    int64_t size = 0;
    ASSERT_EQ(files::readRegularFileHead(write("a", b), 1024, b.size(), head, &size),
              files::ReadStatus::Ok);
    EXPECT_EQ(head, b.left(1024));
    EXPECT_EQ(size, b.size());
    ASSERT_EQ(files::readRegularFileHead(write("short", "BM"), 1024, 100, head, &size),
              files::ReadStatus::Ok);
    EXPECT_EQ(head, QByteArray("BM"));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(files::readRegularFileHead(path("a"), 1024, b.size() - 1, head, &size),
              files::ReadStatus::TooLarge);
    EXPECT_EQ(files::readRegularFileHead(path("none"), 1024, 100, head, &size),
              files::ReadStatus::Missing);
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    EXPECT_EQ(files::readRegularFileHead(path("folder"), 1024, 100, head, &size),
              files::ReadStatus::NotAFile);
}

TEST_F(FileRead, CompareFindsADifferenceWherever) {
    const QByteArray b = pattern();
    const auto a = write("a", b);
    struct Case {
        const char* name;
        QByteArray other;
        Compared expected;
    };
    QByteArray firstByte = b;
    firstByte[0] = static_cast<char>(firstByte[0] ^ 1);
    QByteArray lastByte = b;
    lastByte[lastByte.size() - 1] = static_cast<char>(lastByte[lastByte.size() - 1] ^ 1);
    QByteArray pieceEdge = b;
    pieceEdge[128 * 1024] = static_cast<char>(pieceEdge[128 * 1024] ^ 0x80);
    const Case cases[] = {
        {"same", b, Compared::Same},
        {"first byte", firstByte, Compared::Different},
        {"last byte", lastByte, Compared::Different},
        {"first byte of the second piece", pieceEdge, Compared::Different},
        {"one byte shorter", b.left(b.size() - 1), Compared::Different},
        {"one byte longer", b + "x", Compared::Different},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::compareRegularFiles(a, write("b", c.other), b.size() + 1), c.expected);
    }
    EXPECT_EQ(files::compareRegularFiles(write("e1", {}), write("e2", {}), 10), Compared::Same);
    EXPECT_EQ(files::compareRegularFiles(a, path("none"), b.size()), Compared::Unreadable);
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    EXPECT_EQ(files::compareRegularFiles(a, path("folder"), b.size()), Compared::Unreadable);
    EXPECT_EQ(files::compareRegularFiles(a, write("c", b), b.size() - 1), Compared::Unreadable);
}

// A file is checked against two expected contents at once (the bytes about to be written and
// those last known), each as far as it may still match.
TEST_F(FileRead, HoldsTellsEachExpectedContentApart) {
    const QByteArray b = pattern();
    const auto a = write("a", b);
    QByteArray lastByte = b;
    lastByte[lastByte.size() - 1] = static_cast<char>(lastByte[lastByte.size() - 1] ^ 1);
    QByteArray pieceEdge = b;
    pieceEdge[128 * 1024] = static_cast<char>(pieceEdge[128 * 1024] ^ 0x80);
    struct Case {
        const char* name;
        QByteArray first;
        QByteArray second;
        bool holdsFirst;
        bool holdsSecond;
    };
    const Case cases[] = {
        {"the first", b, lastByte, true, false},
        {"the second", pieceEdge, b, false, true},
        {"both", b, b, true, true},
        {"neither: last byte, second piece", lastByte, pieceEdge, false, false},
        {"neither: a byte shorter, a byte longer", b.left(b.size() - 1), b + "x", false, false},
        {"nothing expected", {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const files::Holds h = files::fileHolds(a, b.size(), c.first, c.second);
        EXPECT_EQ(h.status, files::ReadStatus::Ok);
        EXPECT_EQ(h.first, c.holdsFirst);
        EXPECT_EQ(h.second, c.holdsSecond);
    }
    const files::Holds empty = files::fileHolds(write("e", {}), 10, {}, "x");
    EXPECT_TRUE(empty.first);
    EXPECT_FALSE(empty.second);
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const std::pair<std::filesystem::path, files::ReadStatus> unread[] = {
        {path("none"), files::ReadStatus::Missing},
        {path("folder"), files::ReadStatus::NotAFile},
    };
    for (const auto& [where, status] : unread) {
        const files::Holds h = files::fileHolds(where, b.size(), b, b);
        EXPECT_EQ(h.status, status);
        EXPECT_FALSE(h.first || h.second);
    }
    const files::Holds large = files::fileHolds(a, b.size() - 1, b, b);
    EXPECT_EQ(large.status, files::ReadStatus::TooLarge);
    EXPECT_FALSE(large.first || large.second);
}

#ifndef _WIN32
// A comparison is remembered for two files that have not changed since; a file written
// again in place, to the same size and with its old modification time put back, is
// compared again: the status-change time tells the write.
TEST_F(FileRead, ARememberedComparisonDoesNotHideAWrite) {
    const QByteArray b = pattern();
    const auto a = write("a", b);
    const auto c = write("c", b);
    // Times well in the past, as for files that were not touched while the folder was read.
    const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), past, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, c.c_str(), past, 0), 0);
    // The status-change time cannot be set back: it is only old once two seconds have passed.
    ::sleep(3);
    ASSERT_EQ(files::compareRegularFiles(a, c, b.size()), Compared::Same);

    QByteArray changed = b;
    changed[5] = static_cast<char>(changed[5] ^ 1);
    {
        const int fd = ::open(c.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, changed.constData(), static_cast<size_t>(changed.size()), 0),
                  changed.size());
        ::close(fd);
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, c.c_str(), past, 0), 0);
    EXPECT_EQ(files::compareRegularFiles(a, c, b.size()), Compared::Different);
}
#endif

} // namespace
