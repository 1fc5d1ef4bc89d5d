// The public BMP suite (good g/, questionable q/, bad b/ files) through readBmpFile: every
// good file loads; no file crashes or hangs; a bad file loads only when its one fault is a
// field that decoding does not use, and then as the picture it is. Without the suite (a
// clone without ../shared) the test says so: CTest lists it as not run.
#include "BmpFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using kiki::panel::readBmpFile;

// Bad files whose only fault is a field decoding does not use: the image size, the
// densities, the file size.
const std::set<std::string> LoadableBad{"badbitssize.bmp", "baddens1.bmp", "baddens2.bmp",
                                        "badfilesize.bmp"};
// Questionable files that must load: the 64-byte OS/2 2.x header, and an OS/2 1.x palette
// shorter than its bits allow.
const std::set<std::string> LoadableQuestionable{"pal8os2v2.bmp", "pal8os2v2-sz.bmp",
                                                 "pal8os2sp.bmp"};

QStringList filesIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.bmp")}, QDir::Files);
    while (it.hasNext()) {
        files << it.next();
    }
    files.sort();
    return files;
}

TEST(BmpSuite, GoodLoadBadRefusedNoneCrashes) {
    const QDir suite(QStringLiteral(KIKI_BMPSUITE));
    if (!suite.exists()) {
        GTEST_SKIP() << "The BMP suite is not at " << suite.path().toStdString()
                     << "; configure with -DKIKI_BMPSUITE=/path/to/bmpsuite to run this test.";
    }
    const QStringList good = filesIn(suite.filePath(QStringLiteral("g")));
    const QStringList questionable = filesIn(suite.filePath(QStringLiteral("q")));
    const QStringList bad = filesIn(suite.filePath(QStringLiteral("b")));
    ASSERT_GE(good.size(), 20);
    ASSERT_GE(questionable.size(), 20);
    ASSERT_GE(bad.size(), 15);

    for (const QString& path : good) {
        SCOPED_TRACE(path.toStdString());
        const QImage image = readBmpFile(path);
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 100);
    }
    for (const QString& path : questionable) {
        SCOPED_TRACE(path.toStdString());
        const QImage image = readBmpFile(path);
        if (LoadableQuestionable.count(QFileInfo(path).fileName().toStdString()) != 0) {
            EXPECT_EQ(image.size(), QSize(127, 64));
        }
    }
    for (const QString& path : bad) {
        SCOPED_TRACE(path.toStdString());
        const QImage image = readBmpFile(path);
        if (LoadableBad.count(QFileInfo(path).fileName().toStdString()) != 0) {
            EXPECT_EQ(image.size(), QSize(127, 64));
        } else {
            EXPECT_TRUE(image.isNull());
        }
    }
}

// The check of a picture's first bytes and file size gives the whole check's verdict and size
// wherever it gives one.
TEST(BmpSuite, HeadCheckAgreesWithTheWholeCheck) {
    const QDir suite(QStringLiteral(KIKI_BMPSUITE));
    if (!suite.exists()) {
        GTEST_SKIP() << "The BMP suite is not at " << suite.path().toStdString();
    }
    using kiki::panel::BmpHeadCheck;
    int decided = 0;
    for (const char* part : {"g", "q", "b"}) {
        for (const QString& path : filesIn(suite.filePath(QString::fromLatin1(part)))) {
            SCOPED_TRACE(path.toStdString());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const std::optional<QSize> whole = kiki::panel::soundBmpSize(bytes);
            const BmpHeadCheck head =
                kiki::panel::checkBmpHead(bytes.left(kiki::panel::BmpHeadBytes), bytes.size());
            if (head.verdict == BmpHeadCheck::Verdict::NeedsWhole) {
                continue;
            }
            ++decided;
            EXPECT_EQ(head.verdict == BmpHeadCheck::Verdict::Sound, whole.has_value());
            if (whole) {
                EXPECT_EQ(head.size, *whole);
            }
        }
    }
    EXPECT_GE(decided, 40);
}

} // namespace
