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
        {QStringLiteral("missing.bmp"), QStringLiteral("missing.bmp")},
    };
    QList<Row> all(std::begin(rows), std::end(rows));
    // Two candidates: none is taken, the exact name stays (and fails to open). Only where
    // the file system holds both: on Windows the second touch opened the first file.
    if (QDir(dir.path()).entryList(QDir::Files).contains(QStringLiteral("TWIN.bmp"))) {
        all.append({QStringLiteral("twin.bmp"), QStringLiteral("twin.bmp")});
        all.append({QStringLiteral("TWIN.bmp"), QStringLiteral("TWIN.bmp")});
    } else {
        all.append({QStringLiteral("twin.bmp"), QStringLiteral("Twin.bmp")});
    }
    for (const Row& r : all) {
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
