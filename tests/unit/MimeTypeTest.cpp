// The MIME type the Linux desktop learns from packaging/linux/kikipanel-panel.xml: a table
// file is recognised by its name and, without a name, by its first line.
#include "Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString panelType = QStringLiteral("application/x-kikipanel-panel");

// Gives the CP932 bytes of a UTF-8 literal, so that a first line with Japanese characters is
// tested in CP932 rather than in the encoding of this source.
QByteArray sj(const char* utf8) {
    return QByteArray::fromStdString(kiki::cp932::fromUnicode(QString::fromUtf8(utf8)));
}

struct ContentCase {
    const char* name;
    QByteArray bytes;
    bool panel;
};

TEST(PanelMimeType, ByContent) {
    const QByteArray cells = "40,30,3,2\r\n" + QByteArray(12, ' ') + "\r\n";
    // The rows fix which parts of the content count: the .bmp name must be on the first line, a
    // size line must follow it, and the length of the name is bounded. A name of 94 + 4 = 98 bytes
    // still passes and one of 120 + 4 = 124 does not.
    const ContentCase cases[] = {
        {"a new panel", sj("機器操作A.bmp") + "\r\n" + cells, true},
        {"a bitmap name in capitals", "GRID.BMP\r\n" + cells, true},
        {"the longest bitmap name", QByteArray(94, 'a') + ".bmp\r\n" + cells, true},
        {"plain text", "hello\r\nworld\r\n", false},
        {"a .bmp on the second line", "pokemon list\r\nfront.bmp\r\nback.bmp\r\n", false},
        {"a .bmp and no size line", "front.bmp\r\nhello\r\n", false},
        {"a name too long for a table file", QByteArray(120, 'a') + ".bmp\r\n" + cells, false},
        {"a bitmap itself", QByteArray("BM") + QByteArray(60, '\0'), false},
    };
    const QMimeDatabase db;
    for (const ContentCase& c : cases) {
        // Compares two truth values, so a false row passes with whatever other type the database
        // picks, for example text/plain.
        EXPECT_EQ(db.mimeTypeForData(c.bytes).name() == panelType, c.panel) << c.name;
    }
}

TEST(PanelMimeType, ByName) {
    const QMimeDatabase db;
    // MatchExtension judges the name alone, so no file of these names has to exist.
    for (const QString& name :
         {QStringLiteral(u"機器操作A.tbl"), QStringLiteral(u"機器操作b.TBL")}) {
        EXPECT_EQ(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name(), panelType)
            << name.toStdString();
    }
    // .tbl is a common extension: other programs keep their files.
    for (const QString& name : {QStringLiteral("pokemon.tbl"), QStringLiteral(u"機器操作AB.tbl"),
                                QStringLiteral(u"機器操作.tbl")}) {
        EXPECT_NE(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name(), panelType)
            << name.toStdString();
    }
    EXPECT_NE(
        db.mimeTypeForFile(QStringLiteral(u"機器操作A.bmp"), QMimeDatabase::MatchExtension).name(),
        panelType);
    const QMimeType type = db.mimeTypeForName(panelType);
    ASSERT_TRUE(type.isValid());
    // Inheriting text/plain lets programs that handle plain text be offered for table files too.
    EXPECT_TRUE(type.inherits(QStringLiteral("text/plain")));
}

} // namespace

int main(int argc, char** argv) {
    // A data folder holding only our type's description, ahead of the system's.
    QTemporaryDir data;
    const QString packages = QDir(data.path()).filePath(QStringLiteral("mime/packages"));
    QDir().mkpath(packages);
    QFile::copy(QStringLiteral(KIKI_MIME_XML),
                QDir(packages).filePath(QStringLiteral("kikipanel-panel.xml")));
    // Must precede the first QMimeDatabase lookup, which searches mime/packages below this folder.
    // The temporary folder stays until main returns, so it lasts through the whole test run.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
