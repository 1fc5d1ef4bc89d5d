#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiki;

namespace {
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

// Panels made on Windows name "Panel.BMP" while the file is "panel.bmp".
TEST(Folders, FindIgnoringCaseTakesTheOneMatchingEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(QStringLiteral("panel.bmp")));
    touch(dir.filePath(QStringLiteral(u"機器操作A.bmp")));
    touch(dir.filePath(QStringLiteral("Twin.bmp")));
    touch(dir.filePath(QStringLiteral("TWIN.bmp")));

    struct Row {
        QString asked;
        QString found; // relative to the folder
    };
    const Row rows[] = {
        {QStringLiteral("panel.bmp"), QStringLiteral("panel.bmp")},
        {QStringLiteral("Panel.BMP"), QStringLiteral("panel.bmp")},
        {QStringLiteral(u"機器操作a.BMP"), QStringLiteral(u"機器操作A.bmp")},
        // Two candidates: none is taken, the exact name stays (and fails to open).
        {QStringLiteral("twin.bmp"), QStringLiteral("twin.bmp")},
        {QStringLiteral("TWIN.bmp"), QStringLiteral("TWIN.bmp")},
        {QStringLiteral("missing.bmp"), QStringLiteral("missing.bmp")},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(folders::findIgnoringCase(dir.path(), r.asked),
                  QDir(dir.path()).filePath(r.found))
            << r.asked.toStdString();
    }
}

TEST(Folders, FindIgnoringCaseInAMissingFolderGivesTheExactPath) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("nowhere"));
    EXPECT_EQ(folders::findIgnoringCase(folder, QStringLiteral("a.bmp")),
              QDir(folder).filePath(QStringLiteral("a.bmp")));
}
