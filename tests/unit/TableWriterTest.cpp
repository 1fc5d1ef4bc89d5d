// The canonical table writer on golden files, key letters, and WriteTable's files, publishing
// and failures.
#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "MessageBox.h"
#include "PanelTexts.h"
#include "TableFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace kiki;
using namespace kiki::panel;
using kiki::test::code;
using kiki::test::crlf;
using kiki::test::readFile;
using kiki::test::sj;

namespace {

const QString PublishQuestion = QStringLiteral(u"ヴァントレルに反映させますか？");

std::filesystem::path golden(const std::string& name) {
    return std::filesystem::path(KIKI_TEST_DATA) / "golden" / name;
}

void expectSameCells(const CPanelTable& a, const CPanelTable& b) {
    EXPECT_EQ(a.BitmapName, b.BitmapName);
    EXPECT_EQ(a.ButtonWidth, b.ButtonWidth);
    EXPECT_EQ(a.ButtonHeight, b.ButtonHeight);
    ASSERT_EQ(a.Columns, b.Columns);
    ASSERT_EQ(a.Rows, b.Rows);
    ASSERT_EQ(a.Buttons.size(), b.Buttons.size());
    for (size_t i = 0; i < a.Buttons.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& x = a.Buttons[i];
        const auto& y = b.Buttons[i];
        EXPECT_EQ(code(x), code(y));
        if (x.isLearnedRemote()) {
            EXPECT_EQ(x.Memo, y.Memo);
            EXPECT_EQ(x.SendPort, y.SendPort);
            EXPECT_EQ(x.CodeCount, y.CodeCount);
            EXPECT_EQ(x.Texts, y.Texts);
        } else if (x.Code[0] == 'R') {
            EXPECT_EQ(x.GetGaibuCommand(), y.GetGaibuCommand());
        }
    }
}

struct GoldenCase {
    const char* name;
    std::vector<QString> questions; // asked by the read of the input, each answered Yes
};

class GoldenFiles : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFiles, ReadThenWriteGivesTheCanonicalFile) {
    const GoldenCase& c = GetParam();
    const std::string expected = readFile(golden(std::string(c.name) + ".expected.tbl"));
    ASSERT_FALSE(expected.empty());

    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    CPanelTable table;
    ASSERT_EQ(table.ReadTable(golden(std::string(c.name) + ".tbl")), QString());
    EXPECT_EQ(boxes.texts(), c.questions);
    std::vector<CellCode> codes;
    const auto text = table.TableText(&codes);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, expected);
    // The text alone does not touch the table; a second text is the same.
    EXPECT_EQ(table.TableText(), text);

    // What was written reads back without a question into the same panel, and writing
    // that again gives the same bytes: no read and write cycle grows the file.
    for (size_t i = 0; i < codes.size(); ++i) {
        table.Buttons[i].PutCode(codes[i]);
    }
    boxes.clear();
    CPanelTable again;
    ASSERT_EQ(again.ReadTable(golden(std::string(c.name) + ".expected.tbl")), QString());
    EXPECT_TRUE(boxes.texts().empty());
    expectSameCells(table, again);
    EXPECT_EQ(again.TableText(), expected);
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenFiles,
                         ::testing::Values(GoldenCase{"canonical", {}},
                                           GoldenCase{"hand-edited", {}},
                                           GoldenCase{"carried", {test::discardQuestion()}},
                                           GoldenCase{"kinds", {}}, GoldenCase{"maximal", {}},
                                           GoldenCase{"shared", {}}),
                         [](const auto& testInfo) {
                             std::string n = testInfo.param.name;
                             std::erase(n, '-');
                             return n;
                         });

TEST(TableText, PanelsThatCannotBeWrittenGiveNothing) {
    CPanelTable table;
    EXPECT_FALSE(table.TableText().has_value()); // never read
    table.BitmapName = "p.bmp";
    table.ButtonWidth = table.ButtonHeight = 10;
    table.Columns = 2;
    table.Rows = 2;
    table.Buttons.resize(3);
    EXPECT_FALSE(table.TableText().has_value()); // grid and cells disagree
}

// Written as a text-mode file is: every LF becomes CR LF, those inside the bytes of a cell's
// code and texts and of the carried lines included.
TEST(TableText, EveryLineEndIsCrLf) {
    CPanelTable table;
    table.BitmapName = "p.bmp";
    table.ButtonWidth = table.ButtonHeight = 10;
    table.Columns = 2;
    table.Rows = 1;
    table.Buttons.resize(2);
    table.Buttons[0].Code = {'0', '0', ' ', ' '};
    table.Buttons[0].Memo = "two\nlines";
    table.Buttons[0].AddLine("code\n");
    table.Buttons[1].Code = {'R', 'x', '\n', ' '};
    table.Buttons[1].SetGaibuCommand("a.exe\nb");
    table.OtherRemoconData = "carried\n";
    EXPECT_EQ(table.TableText(),
              "p.bmp\r\n10,10,2,1\r\n00  R0\r\n \r\n\r\n" + sj("<バッファローリモコンデータ>") +
                  "\r\n    00='two\r\nlines\r\n    00=SendPort" + sj("Ａ黄") +
                  "\r\n    00=code\r\n\r\n\r\n<END>\r\n\r\n" + sj("<外部コマンド>") +
                  "\r\n0=a.exe\r\nb\r\n<END>\r\ncarried\r\n");
}

// A panel in the work folder of a temporary documents folder, written through WriteTable.
class WriteTableTest : public ::testing::Test {
protected:
    QTemporaryDir docs;
    ScriptedMessageBox boxes{MessageBox::Answer::No};
    CPanelTable table;
    QImage picture{90, 40, QImage::Format_RGB32};

    void SetUp() override {
        folders::setDocumentsOverride(docs.path());
        ASSERT_TRUE(QDir().mkpath(folders::workFolder()));
        picture.fill(Qt::darkCyan);
    }
    void TearDown() override {
        folders::setDocumentsOverride(QString());
        clearWriteFault();
    }

    std::filesystem::path work(const QString& name) const {
        return folders::toPath(QDir(folders::workFolder()).filePath(name));
    }
    std::filesystem::path published(const QString& name) const {
        return folders::toPath(QDir(folders::publishFolder()).filePath(name));
    }
    // Reads a table file placed in the work folder as 機器操作A.tbl.
    void load(const std::string& bytes) {
        const auto path = work(QStringLiteral(u"機器操作A.tbl"));
        std::ofstream(path, std::ios::binary) << bytes;
        ScriptedMessageBox yes(MessageBox::Answer::Yes);
        ASSERT_EQ(table.ReadTable(path), QString());
    }
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (const auto& b : table.Buttons) {
            out.push_back(code(b));
        }
        return out;
    }
};

// Three across, one down; external programs with stale letters.
std::string smallPanel() {
    return "p.bmp\r\n30,40,3,1\r\nRx  Q   Ry  \r\n\r\n" + sj("<バッファローリモコンデータ>") +
           "\r\n<END>\r\n\r\n" + sj("<外部コマンド>") +
           "\r\nx=first.exe\r\ny=second.exe\r\n<END>\r\n";
}

TEST_F(WriteTableTest, NoWritesTheWorkFolderOnlyAndRenumbersKeys) {
    load(smallPanel());
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(boxes.texts(), std::vector<QString>{PublishQuestion});
    EXPECT_EQ(boxes.shown().front().caption, QStringLiteral(u"注意"));
    EXPECT_EQ(codes(), (std::vector<std::string>{"R0  ", "Q   ", "R1  "}));

    const std::string written = readFile(table.TablePath);
    EXPECT_EQ(written, "p.bmp\r\n30,40,3,1\r\nR0  Q   R1  \r\n\r\n" +
                           sj("<バッファローリモコンデータ>") + "\r\n<END>\r\n\r\n" +
                           sj("<外部コマンド>") + "\r\n0=first.exe\r\n1=second.exe\r\n<END>\r\n");
    EXPECT_FALSE(QDir(folders::publishFolder()).exists());

    // The bitmap: the picture as a 24-bit uncompressed BMP.
    const std::string bmp = readFile(work(QStringLiteral("p.bmp")));
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24); // bits per pixel
    EXPECT_EQ(bmp.substr(30, 4), std::string(4, '\0')); // no compression
    const QImage back = readBmpFile(folders::fromPath(work(QStringLiteral("p.bmp"))));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixel(5, 5), picture.pixel(5, 5));

    // A second write without edits gives the same file.
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(readFile(table.TablePath), written);
}

TEST_F(WriteTableTest, MovingAnExternalProgramRenumbersTheOnesAfterIt) {
    load("p.bmp\r\n30,40,4,1\r\nRx  Q   Ry      \r\n\r\n" + sj("<バッファローリモコンデータ>") +
         "\r\n<END>\r\n\r\n" + sj("<外部コマンド>") +
         "\r\nx=first.exe\r\ny=second.exe\r\n<END>\r\n");
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(codes(), (std::vector<std::string>{"R0  ", "Q   ", "R1  ", "    "}));
    // Move the first program to the last cell: the second one now comes first.
    std::swap(table.Buttons[0].Code, table.Buttons[3].Code);
    std::swap(table.Buttons[0].Texts, table.Buttons[3].Texts);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(codes(), (std::vector<std::string>{"    ", "Q   ", "R0  ", "R1  "}));
    EXPECT_EQ(table.Buttons[2].GetGaibuCommand(), "second.exe");
    const std::string written = readFile(table.TablePath);
    EXPECT_NE(written.find("\r\n    Q   R0  R1  \r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\n0=second.exe\r\n1=first.exe\r\n<END>"), std::string::npos);
}

TEST_F(WriteTableTest, YesPublishesBothFilesIntoANewFolderAndReplacesOldOnes) {
    load(smallPanel());
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(readFile(published(QStringLiteral(u"機器操作A.tbl"))), readFile(table.TablePath));
    EXPECT_EQ(readFile(published(QStringLiteral("p.bmp"))),
              readFile(work(QStringLiteral("p.bmp"))));

    // A later Yes replaces both; a later No leaves them.
    table.Buttons[1].PutCode({'G', '3', ' ', ' '});
    picture.fill(Qt::yellow);
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    const std::string publishedTable = readFile(published(QStringLiteral(u"機器操作A.tbl")));
    const std::string publishedBitmap = readFile(published(QStringLiteral("p.bmp")));
    EXPECT_NE(publishedTable.find("R0  G3  R1  "), std::string::npos);
    EXPECT_EQ(publishedBitmap, readFile(work(QStringLiteral("p.bmp"))));

    table.Buttons[1].PutCode({'Q', ' ', ' ', ' '});
    picture.fill(Qt::red);
    boxes.queueAnswer(MessageBox::Answer::No);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(readFile(published(QStringLiteral(u"機器操作A.tbl"))), publishedTable);
    EXPECT_EQ(readFile(published(QStringLiteral("p.bmp"))), publishedBitmap);
    EXPECT_NE(readFile(table.TablePath), publishedTable);
    for (const auto& s : boxes.shown()) {
        EXPECT_NE(s.kind, MessageBox::Kind::Warning) << s.text.toStdString();
    }
}

// The question keeps its text and answers, and says under it what publishing changes.
TEST_F(WriteTableTest, ThePublishQuestionSaysWhatPublishingChanges) {
    load(smallPanel());
    const auto lastQuestion = [this] {
        EXPECT_FALSE(boxes.shown().empty());
        const auto& q = boxes.shown().back();
        EXPECT_EQ(q.text, PublishQuestion);
        EXPECT_EQ(q.caption, QStringLiteral(u"注意"));
        return q.details;
    };
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(lastQuestion(), QStringLiteral(u"新しいパネル"));

    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(lastQuestion(), QStringLiteral(u"反映先と同じです"));

    // Cell 1's command and a pixel of cell 2; nothing is published on No.
    table.Buttons[1].PutCode({'X', '3', '&', ' '});
    picture.setPixel(70, 10, qRgb(255, 0, 0));
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(lastQuestion(), QStringLiteral(u"反映先と違うセル：2 個\nセル1：閉じる → リレー3\n"
                                             u"セル2：絵"));

    // A published bitmap of another kind (8 bits, written elsewhere) is decoded to compare:
    // cell 0 differs from it.
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    QImage elsewhere = picture.convertToFormat(QImage::Format_Indexed8);
    elsewhere.setPixel(1, 1, elsewhere.pixelIndex(1, 1) == 0 ? 1 : 0);
    ASSERT_TRUE(elsewhere.save(folders::fromPath(published(QStringLiteral("p.bmp"))), "BMP"));
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(lastQuestion(), QStringLiteral(u"反映先と違うセル：1 個\nセル0：絵"));

    // The published bitmap gone: said so.
    ASSERT_TRUE(std::filesystem::remove(published(QStringLiteral("p.bmp"))));
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(lastQuestion(), QStringLiteral(u"反映先にビットマップがありません"));
}

TEST_F(WriteTableTest, TooManyExternalProgramsAreRefusedBeforeAnythingIsWritten) {
    // 62 programs take the whole alphabet; the 62nd gets 'z'.
    std::string row62(62 * 4, ' ');
    for (size_t i = 0; i < 62; ++i) {
        row62[i * 4] = 'R';
    }
    load("p.bmp\r\n4,4,62,1\r\n" + row62 + "\r\n\r\n" + sj("<バッファローリモコンデータ>") +
         "\r\n<END>\r\n");
    QImage small(248, 4, QImage::Format_RGB32);
    small.fill(Qt::white);
    ASSERT_TRUE(table.WriteTable(nullptr, small));
    EXPECT_EQ(code(table.Buttons[61]), "Rz  ");

    table.TablePath = work(QStringLiteral(u"機器操作B.tbl"));
    table.BitmapName = "b.bmp";
    table.Columns = 63;
    table.Buttons.push_back(CButtonInfo{});
    table.Buttons.back().SetCode({'R', ' ', ' ', ' '}, 62);
    const auto before = codes();
    boxes.clear();
    EXPECT_FALSE(table.WriteTable(nullptr, small));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Kind::Warning);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral(u"警告"));
    EXPECT_EQ(boxes.shown()[0].text, tooManyExternalProgramsText());
    EXPECT_FALSE(std::filesystem::exists(table.TablePath));
    EXPECT_FALSE(std::filesystem::exists(work(QStringLiteral("b.bmp"))));
    EXPECT_EQ(codes(), before);
    EXPECT_FALSE(table.TableText().has_value());
}

// A save writes only the files whose bytes change, in the work folder and when publishing:
// a command alone rewrites the table files, a label alone the bitmaps, nothing changed
// nothing. The files left alone keep their times (the host sees no new file).
TEST_F(WriteTableTest, OnlyTheFilesWhoseBytesChangeAreWritten) {
    load(smallPanel());
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    const QString files[] = {folders::fromPath(table.TablePath),
                             folders::fromPath(work(QStringLiteral("p.bmp"))),
                             folders::fromPath(published(QStringLiteral(u"機器操作A.tbl"))),
                             folders::fromPath(published(QStringLiteral("p.bmp")))};
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3);
    // Sets every file's time back; afterwards, which files were written since.
    const auto ageAll = [&] {
        for (const QString& f : files) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
        }
    };
    const auto writtenSince = [&] {
        std::vector<bool> written;
        for (const QString& f : files) {
            written.push_back(QFileInfo(f).lastModified().toUTC() != past);
        }
        return written;
    };
    struct Step {
        const char* name;
        std::function<void()> edit;
        bool pictureChanged;
        std::vector<bool> written; // work table, work bitmap, published table, bitmap
    };
    const Step steps[] = {
        {"nothing changed", [] {}, true, {false, false, false, false}},
        {"nothing changed, the picture as saved", [] {}, false, {false, false, false, false}},
        {"a command",
         [&] {
             table.Buttons[1].PutCode({'G', '3', ' ', ' '});
         },
         false,
         {true, false, true, false}},
        {"a label",
         [&] { picture.setPixel(3, 3, qRgb(1, 2, 3)); },
         true,
         {false, true, false, true}},
        {"both",
         [&] {
             table.Buttons[1].PutCode({'Q', ' ', ' ', ' '});
             picture.setPixel(4, 4, qRgb(1, 2, 3));
         },
         true,
         {true, true, true, true}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ageAll();
        step.edit();
        boxes.clear();
        boxes.queueAnswer(MessageBox::Answer::Yes);
        ASSERT_TRUE(table.WriteTable(nullptr, picture, step.pictureChanged));
        EXPECT_EQ(writtenSince(), step.written);
        EXPECT_EQ(boxes.texts(), std::vector<QString>{PublishQuestion});
        // Whatever was left alone, both folders hold the panel as it is now.
        EXPECT_EQ(readFile(published(QStringLiteral(u"機器操作A.tbl"))), readFile(table.TablePath));
        EXPECT_EQ(readFile(table.TablePath), *table.TableText());
        EXPECT_EQ(readFile(published(QStringLiteral("p.bmp"))),
                  readFile(work(QStringLiteral("p.bmp"))));
        const QImage back = readBmpFile(folders::fromPath(work(QStringLiteral("p.bmp"))));
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
    }

    // A picture as saved whose bitmap has gone is written again; another program's bitmap
    // is neither asked about nor overwritten while this picture has not changed.
    ASSERT_TRUE(QFile::remove(files[1]));
    ASSERT_TRUE(table.WriteTable(nullptr, picture, false));
    EXPECT_EQ(readBmpFile(files[1]).convertToFormat(QImage::Format_RGB32), picture);
    QImage other = picture;
    other.fill(Qt::black);
    const QByteArray theirs = bmpFileBytes(other);
    {
        QFile f(files[1]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(theirs);
    }
    boxes.clear();
    table.Buttons[1].PutCode({'G', '4', ' ', ' '});
    ASSERT_TRUE(table.WriteTable(nullptr, picture, false));
    EXPECT_EQ(boxes.texts(), std::vector<QString>{PublishQuestion});
    EXPECT_EQ(QByteArray::fromStdString(readFile(work(QStringLiteral("p.bmp")))), theirs);
    EXPECT_NE(readFile(table.TablePath).find("G4  "), std::string::npos);
}

// A write that stops after some bytes (a full disk) leaves the old files whole, says so,
// and leaves the table as it was.
TEST_F(WriteTableTest, FailedWritesKeepTheOldFilesAndAreReported) {
    load(smallPanel());
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    const std::string oldTable = readFile(table.TablePath);
    const std::string oldBitmap = readFile(work(QStringLiteral("p.bmp")));
    table.Buttons[0].PutCode({'Q', ' ', ' ', ' '});
    picture.fill(Qt::green);
    const qint64 newSize = static_cast<qint64>(table.TableText()->size());

    struct Fault {
        int writesToPass; // 0: the bitmap fails, 1: the table file fails
        qint64 bytes;
        const char* fileInMessage;
    };
    for (const Fault f : {Fault{0, 0, "p.bmp"}, Fault{0, 1, "p.bmp"}, Fault{0, 100, "p.bmp"},
                          Fault{1, 0, "機器操作A.tbl"}, Fault{1, 10, "機器操作A.tbl"},
                          Fault{1, newSize - 1, "機器操作A.tbl"}}) {
        SCOPED_TRACE(testing::Message() << f.writesToPass << " " << f.bytes);
        boxes.clear();
        clearWriteFault();
        injectWriteFault(f.writesToPass, f.bytes);
        EXPECT_FALSE(table.WriteTable(nullptr, picture));
        ASSERT_EQ(boxes.shown().size(), 1u); // the warning, and no publish question
        EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Kind::Warning);
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral(u"警告"));
        EXPECT_TRUE(boxes.shown()[0].text.contains(QString::fromUtf8(f.fileInMessage)));
        // Both files or neither: the bitmap stays old too when the table file fails.
        EXPECT_EQ(readFile(table.TablePath), oldTable);
        EXPECT_EQ(readFile(work(QStringLiteral("p.bmp"))), oldBitmap);
        EXPECT_EQ(codes(), (std::vector<std::string>{"Q   ", "Q   ", "R1  "}));
        // No temporary file is left behind.
        EXPECT_EQ(QDir(folders::workFolder()).entryList(QDir::Files).size(), 2);
    }
}

// A file that cannot take its new content's place (a refused rename) makes the pair fail as
// a whole: the file already replaced gets its old content back, a new one goes again.
TEST_F(WriteTableTest, AReplaceThatFailsPutsTheOtherFileBack) {
    load(smallPanel());
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    const std::string oldTable = readFile(table.TablePath);
    const std::string oldBitmap = readFile(work(QStringLiteral("p.bmp")));
    table.Buttons[0].PutCode({'Q', ' ', ' ', ' '});
    picture.fill(Qt::green);

    struct Case {
        int renamesToPass; // 0: the bitmap's rename is refused, 1: the table file's
        bool newBitmap;    // the bitmap did not exist before
        const char* fileInMessage;
    };
    for (const Case c : {Case{0, false, "p.bmp"}, Case{1, false, "機器操作A.tbl"},
                         Case{1, true, "機器操作A.tbl"}}) {
        SCOPED_TRACE(testing::Message() << c.renamesToPass << " " << c.newBitmap);
        boxes.clear();
        if (c.newBitmap) {
            ASSERT_TRUE(QFile::remove(folders::fromPath(work(QStringLiteral("p.bmp")))));
        }
        injectRenameRefusal(c.renamesToPass);
        EXPECT_FALSE(table.WriteTable(nullptr, picture));
        clearWriteFault();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Kind::Warning);
        EXPECT_TRUE(boxes.shown()[0].text.contains(QString::fromUtf8(c.fileInMessage)));
        EXPECT_EQ(readFile(table.TablePath), oldTable);
        if (c.newBitmap) {
            EXPECT_FALSE(std::filesystem::exists(work(QStringLiteral("p.bmp"))));
        } else {
            EXPECT_EQ(readFile(work(QStringLiteral("p.bmp"))), oldBitmap);
        }
        EXPECT_EQ(QDir(folders::workFolder()).entryList(QDir::Files).size(), c.newBitmap ? 1 : 2);
    }
}

// Publishing while the host holds its copies: a refused rename falls back to writing into
// the file; only when that fails too is it reported, and then both published files are as
// they were.
TEST_F(WriteTableTest, PublishingFallsBackToWritingInPlace) {
    load(smallPanel());
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    const std::string oldTable = readFile(published(QStringLiteral(u"機器操作A.tbl")));
    const std::string oldBitmap = readFile(published(QStringLiteral("p.bmp")));

    // Renames: work bitmap, work table, published table, published bitmap. Writes: the four
    // temporary files, then the ones in place.
    struct Case {
        const char* name;
        int renamesToPass;
        int renamesRefused;
        int writesToPass; // -1: no write fails
        bool published;   // both published files are new afterwards
        const char* fileInMessage;
    };
    const Case cases[] = {
        {"table held", 2, 1, -1, true, nullptr},
        {"bitmap held", 3, 1, -1, true, nullptr},
        {"both held", 2, 2, -1, true, nullptr},
        {"table held, in place fails", 2, 1, 4, false, "機器操作A.tbl"},
        {"bitmap held, in place fails", 3, 1, 4, false, "p.bmp"},
        {"both held, bitmap in place fails", 2, 2, 5, false, "p.bmp"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.Buttons[1].PutCode({'G', static_cast<char>('0' + round), ' ', ' '});
        picture.fill(QColor::fromHsv(40 * ++round, 200, 200));
        const std::string publishedTable = readFile(published(QStringLiteral(u"機器操作A.tbl")));
        const std::string publishedBitmap = readFile(published(QStringLiteral("p.bmp")));
        boxes.clear();
        boxes.queueAnswer(MessageBox::Answer::Yes);
        injectRenameRefusal(c.renamesToPass, c.renamesRefused);
        if (c.writesToPass >= 0) {
            injectWriteFault(c.writesToPass, 10);
        }
        EXPECT_TRUE(table.WriteTable(nullptr, picture));
        clearWriteFault();
        if (c.published) {
            ASSERT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().text.toStdString();
            EXPECT_EQ(readFile(published(QStringLiteral(u"機器操作A.tbl"))),
                      readFile(table.TablePath));
            EXPECT_EQ(readFile(published(QStringLiteral("p.bmp"))),
                      readFile(work(QStringLiteral("p.bmp"))));
        } else {
            ASSERT_EQ(boxes.shown().size(), 2u);
            EXPECT_EQ(boxes.shown()[1].kind, MessageBox::Kind::Warning);
            EXPECT_TRUE(boxes.shown()[1].text.contains(QString::fromUtf8(c.fileInMessage)));
            EXPECT_EQ(readFile(published(QStringLiteral(u"機器操作A.tbl"))), publishedTable);
            EXPECT_EQ(readFile(published(QStringLiteral("p.bmp"))), publishedBitmap);
        }
        EXPECT_EQ(QDir(folders::publishFolder()).entryList(QDir::Files).size(), 2);
    }
    EXPECT_NE(readFile(published(QStringLiteral(u"機器操作A.tbl"))), oldTable);
    EXPECT_NE(readFile(published(QStringLiteral("p.bmp"))), oldBitmap);
}

// A table file written by someone else since it was read is not overwritten unasked; the
// program's own writes ask nothing.
TEST_F(WriteTableTest, ATableChangedOnDiskIsOverwrittenOnlyWhenAllowed) {
    load(smallPanel());
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    ASSERT_EQ(boxes.texts(), (std::vector<QString>{PublishQuestion, PublishQuestion}));

    const std::string theirs = smallPanel() + "\r\n";
    std::ofstream(table.TablePath, std::ios::binary) << theirs;
    const std::string bitmap = readFile(work(QStringLiteral("p.bmp")));
    picture.fill(Qt::blue);
    boxes.clear();
    boxes.queueAnswer(MessageBox::Answer::No);
    EXPECT_FALSE(table.WriteTable(nullptr, picture));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Kind::Question);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral(u"注意"));
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral(u"書き換えられています")));
    EXPECT_EQ(readFile(table.TablePath), theirs);
    EXPECT_EQ(readFile(work(QStringLiteral("p.bmp"))), bitmap);

    boxes.clear();
    boxes.queueAnswer(MessageBox::Answer::Yes); // overwrite
    boxes.queueAnswer(MessageBox::Answer::No);  // do not publish
    EXPECT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_NE(readFile(table.TablePath), theirs);

    // Removed meanwhile: written again without a question.
    ASSERT_TRUE(std::filesystem::remove(table.TablePath));
    boxes.clear();
    EXPECT_TRUE(table.WriteTable(nullptr, picture));
    EXPECT_EQ(boxes.texts(), std::vector<QString>{PublishQuestion});
}

// A name that differs from the file's only in letter case names that file, as on Windows:
// the writer and publishing replace it rather than add a second one.
TEST_F(WriteTableTest, FilesNamedInAnotherLetterCaseAreReplaced) {
    std::string panel = smallPanel();
    panel.replace(0, 5, "Panel.BMP");
    load(panel);
    const auto writeOld = [](const std::filesystem::path& path) {
        std::ofstream(path, std::ios::binary) << "old";
    };
    ASSERT_TRUE(QDir().mkpath(folders::publishFolder()));
    writeOld(work(QStringLiteral("panel.bmp")));
    writeOld(published(QStringLiteral("PANEL.bmp")));
    writeOld(published(QStringLiteral(u"機器操作a.tbl")));
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    for (const auto& s : boxes.shown()) {
        EXPECT_NE(s.kind, MessageBox::Kind::Warning) << s.text.toStdString();
    }
    EXPECT_EQ(QDir(folders::workFolder()).entryList(QDir::Files),
              (QStringList{QStringLiteral("panel.bmp"), QStringLiteral(u"機器操作A.tbl")}));
    EXPECT_EQ(QDir(folders::publishFolder()).entryList(QDir::Files),
              (QStringList{QStringLiteral("PANEL.bmp"), QStringLiteral(u"機器操作a.tbl")}));
    const std::string bitmap = readFile(work(QStringLiteral("panel.bmp")));
    EXPECT_EQ(bitmap.substr(0, 2), "BM");
    EXPECT_EQ(readFile(published(QStringLiteral("PANEL.bmp"))), bitmap);
    EXPECT_EQ(readFile(published(QStringLiteral(u"機器操作a.tbl"))), readFile(table.TablePath));
}

#ifndef _WIN32
// A symbolic link named like one of the panel's files, in the work or the publish folder,
// is not written through: the file it points to keeps its bytes, both files of the pair stay
// as they were, and the message names the link and its target.
TEST_F(WriteTableTest, LinksAreNotWrittenThrough) {
    load(smallPanel());
    ASSERT_TRUE(QDir().mkpath(folders::publishFolder()));
    const QString victim = QDir(docs.path()).filePath(QStringLiteral("victim.txt"));
    struct Case {
        bool publishFolder;
        const char* name;
    };
    for (const Case c : {Case{false, "p.bmp"}, Case{false, "機器操作A.tbl"}, Case{true, "p.bmp"},
                         Case{true, "機器操作A.tbl"}}) {
        SCOPED_TRACE(testing::Message() << c.publishFolder << " " << c.name);
        for (const auto& folder : {folders::workFolder(), folders::publishFolder()}) {
            for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::System)) {
                QFile::remove(QDir(folder).filePath(f));
            }
        }
        std::ofstream(folders::toPath(victim), std::ios::binary) << "victim";
        std::ofstream(table.TablePath, std::ios::binary) << smallPanel();
        table.DiskBytes.reset();
        const QString folder = c.publishFolder ? folders::publishFolder() : folders::workFolder();
        const QString link = QDir(folder).filePath(QString::fromUtf8(c.name));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(victim, link));
        boxes.clear();
        boxes.queueAnswer(MessageBox::Answer::Yes);
        const bool saved = table.WriteTable(nullptr, picture);
        EXPECT_EQ(saved, c.publishFolder); // the work folder is written all the same
        EXPECT_EQ(readFile(folders::toPath(victim)), "victim");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        const auto warning = std::find_if(boxes.shown().begin(), boxes.shown().end(), [](auto& s) {
            return s.kind == MessageBox::Kind::Warning;
        });
        ASSERT_NE(warning, boxes.shown().end());
        EXPECT_TRUE(warning->text.contains(link)) << warning->text.toStdString();
        EXPECT_TRUE(warning->text.contains(victim)) << warning->text.toStdString();
        if (!c.publishFolder) {
            // Neither file of the pair was written.
            EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("p.bmp"))) &&
                         !QFileInfo(QDir(folder).filePath(QStringLiteral("p.bmp"))).isSymLink());
        } else {
            // Nor of the published pair.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System).size(), 1);
        }
        QFile::remove(link);
    }
}
#endif

TEST_F(WriteTableTest, UnusablePlacesAreReported) {
    load(smallPanel());
    // A folder where the table file should be replaced.
    const auto tablePath = table.TablePath;
    table.TablePath = work(QStringLiteral(u"機器操作F.tbl"));
    ASSERT_TRUE(QDir(folders::workFolder()).mkdir(QStringLiteral(u"機器操作F.tbl")));
    EXPECT_FALSE(table.WriteTable(nullptr, picture));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Kind::Warning);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral(u"機器操作F.tbl")));
    EXPECT_EQ(code(table.Buttons[0]), "Rx  ");
    table.TablePath = tablePath;
    boxes.clear();
    // The bitmap was not written without its table file.
    EXPECT_FALSE(std::filesystem::exists(work(QStringLiteral("p.bmp"))));

    // A folder where the bitmap should be: even root cannot replace it.
    ASSERT_TRUE(QDir(folders::workFolder()).mkdir(QStringLiteral("p.bmp")));
    EXPECT_FALSE(table.WriteTable(nullptr, picture));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Kind::Warning);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("p.bmp")));
    EXPECT_EQ(code(table.Buttons[0]), "Rx  ");
    ASSERT_TRUE(QDir(folders::workFolder()).rmdir(QStringLiteral("p.bmp")));

    // A file where the publish folder should be.
    boxes.clear();
    ASSERT_TRUE(QDir(docs.path()).mkdir(QStringLiteral("Vantorel")));
    QFile blocker(folders::publishFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    boxes.queueAnswer(MessageBox::Answer::Yes);
    EXPECT_TRUE(table.WriteTable(nullptr, picture)); // the work folder is written
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].kind, MessageBox::Kind::Warning);
    EXPECT_TRUE(boxes.shown()[1].text.contains(folders::publishFolder()));
    ASSERT_TRUE(blocker.remove());

    // A folder where the published table file should be: the copy fails and is reported.
    boxes.clear();
    ASSERT_TRUE(
        QDir().mkpath(QDir(folders::publishFolder()).filePath(QStringLiteral(u"機器操作A.tbl"))));
    boxes.queueAnswer(MessageBox::Answer::Yes);
    EXPECT_TRUE(table.WriteTable(nullptr, picture));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].kind, MessageBox::Kind::Warning);
    EXPECT_EQ(boxes.shown()[1].caption, QStringLiteral(u"警告"));
    EXPECT_TRUE(boxes.shown()[1].text.contains(QStringLiteral(u"機器操作A.tbl")));

    // A publish copy that stops half way leaves the published bitmap as it was.
    ASSERT_TRUE(QDir(QDir(folders::publishFolder()).filePath(QStringLiteral(u"機器操作A.tbl")))
                    .removeRecursively());
    boxes.queueAnswer(MessageBox::Answer::Yes);
    ASSERT_TRUE(table.WriteTable(nullptr, picture));
    const std::string publishedBitmap = readFile(published(QStringLiteral("p.bmp")));
    picture.fill(Qt::magenta);
    boxes.clear();
    boxes.queueAnswer(MessageBox::Answer::Yes);
    // Only the bitmap changed: the work bitmap, then the published one (the table files
    // already hold their bytes and are not written).
    injectWriteFault(1, 60);
    EXPECT_TRUE(table.WriteTable(nullptr, picture));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.shown()[1].text.contains(QStringLiteral("p.bmp")));
    EXPECT_EQ(readFile(published(QStringLiteral("p.bmp"))), publishedBitmap);
}

} // namespace
