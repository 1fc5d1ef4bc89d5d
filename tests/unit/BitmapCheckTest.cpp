// The panel bitmap check: size tolerance, screening of foreign commands, tidying, and
// bitmaps that are not sound BMP files.
#include "BmpFile.h"
#include "CPanelTable.h"
#include "MessageBox.h"
#include "TableFixture.h"
#include "TableText.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace kiki;
using namespace kiki::panel;
using kiki::test::code;

namespace {

const QString ScreenQuestion =
    QStringLiteral(u"機器操作パネル以外の命令があります。無視して続けて良いですか？");

QByteArray bmp(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

class BitmapCheck : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedMessageBox boxes{MessageBox::Answer::No};
    CPanelTable table;

    // A 3 x 2 grid of 20 x 10 cells (picture 60 x 20) with the given codes.
    void makeTable(const std::vector<std::string>& codes) {
        table.Folder = folders::toPath(dir.path());
        table.BitmapName = "p.bmp";
        table.ButtonWidth = 20;
        table.ButtonHeight = 10;
        table.Columns = 3;
        table.Rows = 2;
        table.Buttons.assign(6, CButtonInfo{});
        for (int i = 0; i < 6; ++i) {
            const std::string& c = codes.at(static_cast<size_t>(i));
            table.Buttons[static_cast<size_t>(i)].SetCode({c[0], c[1], c[2], c[3]}, i);
        }
    }
    void writeBitmap(const QByteArray& bytes) {
        test::writeFile(dir, "p.bmp", bytes.toStdString());
    }
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (const auto& b : table.Buttons) {
            out.push_back(code(b));
        }
        return out;
    }
};

const std::vector<std::string> PanelCodes{"    ", "X1& ", "R0  ", "Gb  ", "Q   ", "    "};

TEST_F(BitmapCheck, SizeToleranceIsOnePixelEachWay) {
    struct Case {
        int dw, dh;
        bool fits;
    };
    for (const Case c : {Case{0, 0, true}, Case{1, 0, true}, Case{-1, 0, true}, Case{0, 1, true},
                         Case{0, -1, true}, Case{1, -1, true}, Case{-1, 1, true}, Case{2, 0, false},
                         Case{-2, 0, false}, Case{0, 2, false}, Case{0, -2, false},
                         Case{2, 2, false}, Case{-2, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.dw << "," << c.dh);
        makeTable(PanelCodes);
        writeBitmap(bmp(60 + c.dw, 20 + c.dh));
        EXPECT_EQ(table.CheckBitmap(), c.fits ? QString() : bitmapSizeText());
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// As on Windows, where the host reads the same table file.
TEST_F(BitmapCheck, BitmapNameMayDifferInLetterCase) {
    makeTable(PanelCodes);
    table.BitmapName = "P.BMP";
    writeBitmap(bmp(60, 20));
    EXPECT_EQ(table.CheckBitmap(), QString());
}

TEST_F(BitmapCheck, HugeGridDoesNotOverflow) {
    makeTable(PanelCodes);
    table.ButtonWidth = 0x40000000;
    table.Columns = 4; // 2^32 pixels: wraps to 0 in 32 bits
    writeBitmap(bmp(1, 20));
    EXPECT_EQ(table.CheckBitmap(), bitmapSizeText());
}

TEST_F(BitmapCheck, MissingBitmapFailsBeforeTheCodes) {
    makeTable({"A0  ", " X  ", "+   ", "    ", "    ", "    "});
    EXPECT_EQ(table.CheckBitmap(), bitmapUnreadableText());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(codes(), (std::vector<std::string>{"A0  ", " X  ", "+   ", "    ", "    ", "    "}));
}

TEST_F(BitmapCheck, PanelCommandsOnlyAskNothing) {
    makeTable({"    ", "X1& ", "R0  ", "Gb  ", "Q   ", "05 +"});
    table.Buttons[5].AddLine(test::codeText("", 1));
    writeBitmap(bmp(60, 20));
    EXPECT_EQ(table.CheckBitmap(), QString());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(codes(), (std::vector<std::string>{"    ", "X1& ", "R0  ", "Gb  ", "Q   ", "05 +"}));
}

TEST_F(BitmapCheck, ForeignCommandsAskAndFollowTheAnswer) {
    const std::vector<std::string> start{"A0  ", " X  ", "+ 1-", "X1& ", "Z9  ", "05 +"};
    writeBitmap(bmp(60, 20));

    // No: refused, nothing tidied, but the '+' cell is already emptied.
    makeTable(start);
    table.Buttons[3].Memo = "memo";
    boxes.queueAnswer(MessageBox::Answer::No);
    EXPECT_EQ(table.CheckBitmap(), foreignCommandText());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Kind::Question);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral(u"注意"));
    EXPECT_EQ(boxes.shown()[0].text, ScreenQuestion);
    EXPECT_EQ(codes(), (std::vector<std::string>{"A0  ", " X  ", "  1-", "X1& ", "Z9  ", "05 +"}));
    EXPECT_EQ(table.Buttons[3].Memo, "memo");

    // Yes: the foreign cells become empty, the others stay.
    boxes.clear();
    makeTable(start);
    table.Buttons[5].AddLine(test::codeText("", 2));
    boxes.queueAnswer(MessageBox::Answer::Yes);
    EXPECT_EQ(table.CheckBitmap(), QString());
    EXPECT_EQ(boxes.texts(), std::vector<QString>{ScreenQuestion});
    EXPECT_EQ(codes(), (std::vector<std::string>{"    ", "    ", "  1-", "X1& ", "    ", "05 +"}));
}

TEST_F(BitmapCheck, EveryCellIsTidiedByKind) {
    makeTable({"05 +", "06  ", "X1& ", "R0  ", "Gb  ", "Q   "});
    for (auto& b : table.Buttons) {
        b.Memo = "memo";
        for (int i = 0; i < 3; ++i) {
            b.Texts[static_cast<size_t>(i)] = "text" + std::to_string(i);
        }
        b.CodeCount = 0;
    }
    table.Buttons[0].CodeCount = 2; // a learned remote with codes keeps everything
    writeBitmap(bmp(60, 20));
    ASSERT_EQ(table.CheckBitmap(), QString());
    EXPECT_EQ(codes(), (std::vector<std::string>{"05 +", "    ", "X1& ", "R0  ", "Gb  ", "Q   "}));
    EXPECT_EQ(table.Buttons[0].Memo, "memo");
    EXPECT_EQ(table.Buttons[0].Texts[1], "text1");
    for (size_t i = 2; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& b = table.Buttons[i];
        EXPECT_EQ(b.Memo, "");
        EXPECT_EQ(b.Texts[0], i == 3 ? "text0" : ""); // the command line stays
        EXPECT_EQ(b.Texts[1], "");
    }
}

QByteArray le32(int32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    }
    return b;
}

QByteArray patched(QByteArray d, int at, const QByteArray& bytes) {
    d.replace(at, bytes.size(), bytes);
    return d;
}

// Bytes that are not a readable BMP, whatever the file is called.
TEST_F(BitmapCheck, BrokenBitmapsAreUnreadable) {
    const QByteArray good = bmp(60, 20);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        QImage(60, 20, QImage::Format_RGB32).save(&b, "PNG");
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"zero length", QByteArray()},
        {"header only", good.left(54)},
        {"truncated pixels", good.left(good.size() / 2)},
        {"one byte short", good.left(good.size() - 1)},
        {"wrong magic", patched(good, 0, "BX")},
        {"png renamed", png},
        {"absurd width", patched(good, 18, le32(100000))},
        {"absurd height", patched(good, 22, le32(-100000))},
        {"zero width", patched(good, 18, le32(0))},
        {"negative width", patched(good, 18, le32(-60))},
        {"pixel offset past the end",
         patched(good, 10, le32(static_cast<int32_t>(good.size()) + 10))},
        {"unknown header size", patched(good, 14, le32(41))},
        {"bad bit count", patched(good, 28, QByteArray("\x07\x00", 2))},
        {"jpeg inside", patched(good, 30, le32(4))},
        {"text", QByteArray("panel.bmp\r\n60,20,3,2\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeTable(PanelCodes);
        writeBitmap(c.bytes);
        EXPECT_EQ(table.CheckBitmap(), bitmapUnreadableText());
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// Places that are no bitmap file: the usual text, no exception, no wait.
TEST_F(BitmapCheck, PlacesThatAreNoBitmapFileAreUnreadable) {
    const auto folder = folders::toPath(dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));
    struct Row {
        const char* name;
        std::filesystem::path folder;
        std::string bitmapName;
    };
    std::vector<Row> rows{{"directory", folder, "folder.bmp"}};
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((folder / "fifo.bmp").c_str(), 0600), 0);
    rows.push_back({"fifo", folder, "fifo.bmp"});
    rows.push_back({"unreadable", "/proc/self", "mem"});
#endif
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        makeTable(PanelCodes);
        table.Folder = r.folder;
        table.BitmapName = r.bitmapName;
        EXPECT_EQ(table.CheckBitmap(), bitmapUnreadableText());
        EXPECT_TRUE(readBmpFile(folders::fromPath(r.folder / r.bitmapName)).isNull());
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// Fields that decoding does not use are no reason to refuse a picture.
TEST_F(BitmapCheck, FieldsDecodingDoesNotUseAreNoReasonToRefuse) {
    const QByteArray good = bmp(60, 20);
    // The same picture with the 64-byte OS/2 2.x header: 24 more header bytes before the
    // pixels.
    QByteArray os2 = good;
    os2.insert(54, QByteArray(24, '\0'));
    os2 = patched(os2, 2, le32(static_cast<int32_t>(os2.size())));
    os2 = patched(os2, 10, le32(54 + 24));
    os2 = patched(os2, 14, le32(64));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"file size larger than the file", patched(good, 2, le32(0x7FFFFFFF))},
        {"file size zero", patched(good, 2, le32(0))},
        {"negative density across", patched(good, 38, le32(-2835))},
        {"negative density down", patched(good, 42, le32(-1))},
        {"huge density", patched(good, 38, le32(30000000))},
        {"image size beyond the file", patched(good, 34, le32(0x7EEEEEEE))},
        {"OS/2 2.x header", os2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeTable(PanelCodes);
        writeBitmap(c.bytes);
        EXPECT_EQ(table.CheckBitmap(), QString());
        const QImage image = readBmpFile(dir.filePath(QStringLiteral("p.bmp")));
        EXPECT_EQ(image.size(), QSize(60, 20));
        EXPECT_EQ(image.pixel(30, 10), QColor(Qt::gray).rgb());
    }
}

// A bitmap named in another letter case than its file is the same file, as on Windows; only
// an ambiguous pair of names is not.
TEST_F(BitmapCheck, BitmapNameMatchesTheFileIgnoringLetterCase) {
    struct Row {
        const char* name;
        std::string bitmapName;
        std::vector<QString> files;
        bool readable;
    };
    const Row rows[] = {
        {"exact", "panel.bmp", {"panel.bmp"}, true},
        {"other case", "Panel.BMP", {"panel.bmp"}, true},
        {"exact beside another case", "Panel.BMP", {"Panel.BMP", "panel.bmp"}, true},
#ifndef _WIN32
        // Only a file system that tells letter case apart holds both.
        {"two other cases", "Panel.bmp", {"PANEL.BMP", "panel.bmp"}, false},
#endif
        {"full-width letters",
         test::sj("Ｐａｎｅｌ.bmp"),
         {QStringLiteral(u"ｐａｎｅｌ.bmp")},
         true},
        {"none", "panel.bmp", {"other.bmp"}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir folder;
        for (const QString& f : r.files) {
            QFile out(folder.filePath(f));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bmp(60, 20));
        }
        makeTable(PanelCodes);
        table.Folder = folders::toPath(folder.path());
        table.BitmapName = r.bitmapName;
        EXPECT_EQ(table.CheckBitmap(), r.readable ? QString() : bitmapUnreadableText());
    }
}

// The panel bitmaps in the test data (8-bit, 4-bit, top-down, RLE, 24-bit) all load.
TEST(BmpFiles, TestDataBitmapsLoad) {
    QDirIterator it(QStringLiteral(KIKI_TEST_DATA "/bitmaps"), {QStringLiteral("*.bmp")},
                    QDir::Files);
    int seen = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(readBmpFile(path).size(), QSize(24, 12));
        ++seen;
    }
    EXPECT_GE(seen, 5);
}

// What a picture's first bytes and its file size tell: where they decide, the same verdict
// and size as the checks on the whole file; where pixel values are judged, no verdict. Over
// the test data's bitmaps, the fuzz corpus of the bitmap check and pictures broken on purpose.
TEST(BmpHead, DecidesAsTheWholeCheckOrAsksForTheWholeFile) {
    std::vector<std::pair<QString, QByteArray>> pictures;
    for (const char* folder :
         {KIKI_TEST_DATA "/bitmaps", KIKI_TEST_DATA "/../../fuzz/corpus/bitmap"}) {
        QDirIterator it(QString::fromUtf8(folder), QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            pictures.emplace_back(f.fileName(), f.readAll());
        }
    }
    const QByteArray good = bmp(600, 20); // larger than the head
    pictures.emplace_back(QStringLiteral("24 bits"), good);
    pictures.emplace_back(QStringLiteral("24 bits, one byte short"), good.left(good.size() - 1));
    pictures.emplace_back(QStringLiteral("24 bits, offset past the end"),
                          patched(good, 10, le32(static_cast<int32_t>(good.size()))));
    ASSERT_GE(pictures.size(), 100u);

    int decided = 0;
    int refused = 0;
    for (const auto& [name, bytes] : pictures) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QSize> whole = soundBmpSize(bytes);
        const BmpHeadCheck head = checkBmpHead(bytes.left(BmpHeadBytes), bytes.size());
        if (head.verdict == BmpHeadCheck::Verdict::NeedsWhole) {
            EXPECT_GT(bytes.size(), BmpHeadBytes) << "the head was the whole file";
            continue;
        }
        EXPECT_EQ(head.verdict == BmpHeadCheck::Verdict::Sound, whole.has_value());
        if (whole && head.verdict == BmpHeadCheck::Verdict::Sound) {
            EXPECT_EQ(head.size, *whole);
            ++decided;
        } else {
            ++refused;
        }
        // The whole file is the head of itself.
        EXPECT_EQ(checkBmpHead(bytes, bytes.size()).verdict == BmpHeadCheck::Verdict::Sound,
                  whole.has_value());
    }
    // The head must decide often, either way, or the test proves nothing.
    EXPECT_GE(decided, 3);
    EXPECT_GE(refused, 10);
    EXPECT_EQ(checkBmpHead(good.left(BmpHeadBytes), good.size() - 1).verdict,
              BmpHeadCheck::Verdict::NotSound);
}

} // namespace

// The size rule admits pictures up to MaxBitmapBytes decoded; one past Qt's own default
// limit of 128 MB (6000 x 6000, 24 bits: 144 MB decoded) must decode too, not come back
// empty as a broken bitmap would.
TEST(BmpData, PicturesTheSizeRuleAdmitsDecode) {
    constexpr int32_t side = 6000;
    constexpr int32_t stride = side * 3; // a multiple of 4
    QByteArray file(54, '\0');
    file.append(QByteArray(qsizetype{stride} * side, '\x40'));
    const auto put32 = [&file](int at, int32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<int32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    file[26] = 1;  // planes
    file[28] = 24; // bits per pixel
    put32(34, stride * side);
    ASSERT_LE(int64_t{side} * side * 4, MaxBitmapBytes);
    const QImage picture = readBmpData(file);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(side, side));
    EXPECT_EQ(qGray(picture.pixel(side - 1, side - 1)), 0x40);
}

// Every bitmap this program writes is encoded by hand; its bytes are those Qt's BMP writer
// gives for the same picture: header fields, 72 dpi when the picture has none, rows bottom
// up, zero padding to four bytes.
TEST(BmpData, EncodedBytesAreThoseOfQtsWriter) {
    struct Case {
        const char* name;
        QImage picture;
    };
    const auto drawn = [](int w, int h, QImage::Format format) {
        QImage image(w, h, format);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                image.setPixel(x, y, qRgba(x * 37 % 256, y * 91 % 256, (x ^ y) % 256, 200));
            }
        }
        return image;
    };
    QImage dpi = drawn(3, 2, QImage::Format_RGB32);
    dpi.setDotsPerMeterX(3780);
    dpi.setDotsPerMeterY(5000);
    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(250, 128, 7)});
    indexed.fill(1);
    indexed.setPixel(2, 1, 0);
    const Case cases[] = {
        {"one pixel", drawn(1, 1, QImage::Format_RGB32)},
        {"width 2: two bytes of padding", drawn(2, 3, QImage::Format_RGB32)},
        {"width 3: three bytes of padding", drawn(3, 4, QImage::Format_RGB32)},
        {"width 4: no padding", drawn(4, 2, QImage::Format_RGB32)},
        {"width 5, alpha dropped", drawn(5, 7, QImage::Format_ARGB32)},
        {"dots per metre of its own", dpi},
        {"palette picture", indexed},
        {"RGB888", drawn(7, 5, QImage::Format_RGB888)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(
            QImageWriter(&buffer, "bmp").write(c.picture.convertToFormat(QImage::Format_RGB32)));
        EXPECT_EQ(bmpFileBytes(c.picture).toHex().toStdString(), expected.toHex().toStdString());
    }
    EXPECT_TRUE(bmpFileBytes(QImage()).isEmpty());
}

// The pictures before publishing are compared on their bytes where both are what this
// program writes; that gives the cells decoding gives, and other kinds of BMP are left to
// decoding.
TEST(BmpData, CellsCompareOnBytesAsDecoded) {
    CPanelTable grid;
    grid.ButtonWidth = 10;
    grid.ButtonHeight = 8;
    grid.Columns = 3;
    grid.Rows = 2;
    QImage before(31, 17, QImage::Format_RGB32); // a pixel more each way: outside every cell
    before.fill(Qt::white);
    const auto cellsOf = [](const PixelDiff& d) {
        return d.cells ? *d.cells : std::vector<int>{-1};
    };
    struct Change {
        const char* name;
        QPoint pixel;
        std::vector<int> cells;
    };
    const Change changes[] = {
        {"top left corner of the first cell", {0, 0}, {0}},
        {"last pixel of the first row's last cell", {29, 7}, {2}},
        {"first pixel of the second row", {0, 8}, {3}},
        {"bottom right of the last cell", {29, 15}, {5}},
        {"outside the grid", {30, 16}, {}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        QImage after = before.copy();
        after.setPixel(c.pixel, qRgb(1, 2, 3));
        const auto bytes = compareBmpBytes(grid, bmpFileBytes(before), bmpFileBytes(after));
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(cellsOf(*bytes), c.cells);
        EXPECT_EQ(cellsOf(comparePictures(grid, before, after)), c.cells);
    }
    // An 8-bit picture, a top-down one, another size, no bytes: decoded instead.
    QImage indexed = before.convertToFormat(QImage::Format_Indexed8);
    QByteArray eightBit;
    QBuffer buffer(&eightBit);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "bmp").write(indexed));
    QByteArray topDown = bmpFileBytes(before);
    const qint32 negative = -before.height();
    std::memcpy(topDown.data() + 22, &negative, 4);
    for (const QByteArray& other :
         {eightBit, topDown, bmpFileBytes(before.copy(0, 0, 30, 16)), QByteArray()}) {
        EXPECT_FALSE(compareBmpBytes(grid, other, bmpFileBytes(before)).has_value());
        EXPECT_FALSE(compareBmpBytes(grid, bmpFileBytes(before), other).has_value());
    }
}
