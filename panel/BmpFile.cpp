#include "BmpFile.h"

#include "CPanelTable.h"
#include "FileRead.h"
#include "Folders.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kiki::panel {
namespace {

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiRle8 = 1;
constexpr uint32_t BiRle4 = 2;
constexpr uint32_t BiBitfields = 3;

class Bytes {
public:
    explicit Bytes(QByteArrayView d) : d_(d) {}
    int64_t size() const { return d_.size(); }
    bool has(int64_t at, int64_t n) const { return at >= 0 && n >= 0 && at + n <= d_.size(); }
    uint8_t u8(int64_t at) const { return static_cast<uint8_t>(d_[at]); }
    uint16_t u16(int64_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
    uint32_t u32(int64_t at) const {
        return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16;
    }
    int32_t i32(int64_t at) const { return static_cast<int32_t>(u32(at)); }

private:
    QByteArrayView d_;
};

bool soundMasks(uint32_t r, uint32_t g, uint32_t b, int bits) {
    const uint64_t limit = bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    for (const uint32_t m : {r, g, b}) {
        // Each channel present, inside the pixel and one contiguous run of bits.
        if (m == 0 || m > limit) {
            return false;
        }
        const uint32_t shifted = m >> std::countr_zero(m);
        if ((shifted & (shifted + 1)) != 0) {
            return false;
        }
    }
    return (r & g) == 0 && (r & b) == 0 && (g & b) == 0;
}

// Uncompressed indexed rows: every index inside the palette.
bool indexesInPalette(const Bytes& d, int64_t offset, int64_t stride, int64_t width, int64_t height,
                      int bits, int64_t colours) {
    if (colours >= (1ll << bits)) {
        return true;
    }
    for (int64_t y = 0; y < height; ++y) {
        const int64_t row = offset + y * stride;
        for (int64_t x = 0; x < width; ++x) {
            const int64_t bit = x * bits;
            const uint8_t byte = d.u8(row + bit / 8);
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            const int index = (byte >> shift) & ((1 << bits) - 1);
            if (index >= colours) {
                return false;
            }
        }
    }
    return true;
}

// RLE data: every run inside its row, every move inside the picture, every index inside
// the palette, and an end-of-picture mark before the data ends.
bool soundRle(const Bytes& d, int64_t at, int64_t end, int64_t width, int64_t height, bool four,
              int64_t colours) {
    int64_t x = 0;
    int64_t y = 0;
    auto indexOk = [&](uint8_t byte) {
        if (four) {
            return (byte >> 4) < colours && (byte & 15) < colours;
        }
        return byte < colours;
    };
    while (at + 2 <= end) {
        const uint8_t n = d.u8(at);
        const uint8_t v = d.u8(at + 1);
        at += 2;
        if (n > 0) {
            if (y >= height || x + n > width || !indexOk(four && n == 1 ? (v & 0xF0) : v)) {
                return false;
            }
            x += n;
        } else if (v == 0) { // end of line
            x = 0;
            ++y;
        } else if (v == 1) { // end of picture
            return true;
        } else if (v == 2) { // move right and down
            if (at + 2 > end) {
                return false;
            }
            x += d.u8(at);
            y += d.u8(at + 1);
            at += 2;
            if (x > width || y > height) {
                return false;
            }
        } else { // v pixels given one by one, padded to a whole word
            const int64_t bytes = four ? (v + 1) / 2 : v;
            if (y >= height || x + v > width || at + bytes > end) {
                return false;
            }
            for (int64_t i = 0; i < bytes; ++i) {
                uint8_t b = d.u8(at + i);
                if (four && i == bytes - 1 && (v % 2) == 1) {
                    b &= 0xF0;
                }
                if (!indexOk(b)) {
                    return false;
                }
            }
            at += bytes + (bytes % 2);
            x += v;
        }
    }
    return false;
}

} // namespace

// Fields that decoding does not use (the file size in the file header, the image size and
// the densities in the info header) are no reason to refuse a picture; what is judged is
// what the decoder reads: the header, the palette, the pixel data and its compression.
namespace {

using Verdict = BmpHeadCheck::Verdict;

// The checks on the first bytes of a file of fileSize bytes; whole when data is the whole
// file. Without the whole file, a check that reads pixel values answers NeedsWhole.
BmpHeadCheck checkBmp(QByteArrayView data, int64_t fileSize, bool whole) {
    const BmpHeadCheck notSound;
    const Bytes d(data);
    if (!d.has(0, 18) || d.u8(0) != 'B' || d.u8(1) != 'M') {
        return notSound;
    }
    const int64_t offset = d.u32(10);
    const int64_t headerSize = d.u32(14);
    if (offset >= fileSize) {
        return notSound;
    }

    int64_t width = 0;
    int64_t height = 0;
    int bits = 0;
    uint32_t compression = BiRgb;
    int64_t colours = 0;
    int64_t paletteAt = 14 + headerSize;
    int64_t paletteEntry = 4;
    if (headerSize == 12) { // OS/2 1.x and Windows 2 core header
        if (!d.has(14, 12) || d.u16(22) != 1) {
            return notSound;
        }
        width = d.u16(18);
        height = d.u16(20);
        bits = d.u16(24);
        paletteEntry = 3;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
            return notSound;
        }
        // The palette runs up to the pixels; it may hold fewer colours than the bits allow.
        if (bits <= 8) {
            colours = std::min<int64_t>(1ll << bits, (offset - paletteAt) / paletteEntry);
            if (colours < 1) {
                return notSound;
            }
        }
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        // 64 is the OS/2 2.x header: the Windows fields first, then its own, never masks.
        if (!d.has(14, headerSize) || d.u16(26) != 1) {
            return notSound;
        }
        width = d.i32(18);
        height = d.i32(22);
        bits = d.u16(28);
        compression = d.u32(30);
        const int64_t used = d.u32(46);
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
            return notSound;
        }
        if (bits <= 8) {
            if (used > (1ll << bits)) {
                return notSound;
            }
            colours = used == 0 ? (1ll << bits) : used;
        }
        if (compression == BiBitfields && headerSize != 64) {
            if (bits != 16 && bits != 32) {
                return notSound;
            }
            const int64_t masksAt = 14 + 40;
            if (!d.has(masksAt, 12)) {
                return notSound;
            }
            if (!soundMasks(d.u32(masksAt), d.u32(masksAt + 4), d.u32(masksAt + 8), bits)) {
                return notSound;
            }
            if (headerSize == 40) {
                paletteAt += 12;
            }
        } else if (compression == BiRle8) {
            if (bits != 8 || height < 0) {
                return notSound;
            }
        } else if (compression == BiRle4) {
            if (bits != 4 || height < 0) {
                return notSound;
            }
        } else if (compression != BiRgb) {
            return notSound;
        }
    } else {
        return notSound;
    }

    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > MaxBitmapSide || height > MaxBitmapSide ||
        width * height * 4 > MaxBitmapBytes) {
        return notSound;
    }
    if (colours > 0 && paletteAt + colours * paletteEntry > offset) {
        return notSound;
    }

    const BmpHeadCheck sound{Verdict::Sound,
                             QSize(static_cast<int>(width), static_cast<int>(height))};
    const BmpHeadCheck needsWhole{Verdict::NeedsWhole, {}};
    if (compression == BiRle8 || compression == BiRle4) {
        if (!whole) {
            return needsWhole;
        }
        return soundRle(d, offset, d.size(), width, height, compression == BiRle4, colours)
                   ? sound
                   : notSound;
    }
    const int64_t stride = (width * bits + 31) / 32 * 4;
    if (offset + stride * height > fileSize) {
        return notSound;
    }
    // Palette indexes are judged only where the palette does not hold every value.
    if (bits <= 8 && colours < (1ll << bits)) {
        if (!whole) {
            return needsWhole;
        }
        if (!indexesInPalette(d, offset, stride, width, height, bits, colours)) {
            return notSound;
        }
    }
    return sound;
}

} // namespace

std::optional<QSize> soundBmpSize(QByteArrayView data) {
    const BmpHeadCheck c = checkBmp(data, data.size(), true);
    return c.verdict == Verdict::Sound ? std::optional(c.size) : std::nullopt;
}

BmpHeadCheck checkBmpHead(QByteArrayView head, int64_t fileSize) {
    return checkBmp(head, fileSize, head.size() >= fileSize);
}

bool isSoundBmp(QByteArrayView data) {
    return soundBmpSize(data).has_value();
}

QImage readBmpData(QByteArrayView data) {
    if (!isSoundBmp(data)) {
        return {};
    }
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is fixed: a picture of another kind renamed .bmp is not a panel bitmap.
    // The size was checked above, before Qt allocates anything.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    // Qt refuses to decode more than its default 128 MB; the size rule above admits up to
    // MaxBitmapBytes, so the limit is raised to that once, for every reader.
    static const bool limitRaised = [] {
        constexpr qint64 mib = 1024 * 1024;
        if (QImageReader::allocationLimit() < MaxBitmapBytes / mib + 1) {
            QImageReader::setAllocationLimit(static_cast<int>(MaxBitmapBytes / mib + 1));
        }
        return true;
    }();
    Q_UNUSED(limitRaised);
    return reader.read();
}

// Qt writes 24-bit uncompressed BMP for every 32-bit format; an indexed picture would come
// out as 8-bit, so everything goes through RGB32.
// Written here rather than by Qt's BMP writer, which goes through a stream pixel by pixel:
// a save of a full-screen panel spent most of its time there. The bytes are those that
// writer gives (its header fields, 72 dpi when the picture has none, zero padding).
QByteArray bmpFileBytes(const QImage& picture) {
    QByteArray bytes;
    bmpFileBytes(picture, bytes);
    return bytes;
}

bool bmpFileBytes(const QImage& picture, QByteArray& bytes) {
    bytes.resize(0);
    if (picture.isNull()) {
        return false;
    }
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    constexpr int64_t HeadBytes = 14 + 40;
    const int64_t width = image.width();
    const int64_t height = image.height();
    const int64_t rowBytes = (width * 24 + 31) / 32 * 4;
    const int64_t total = HeadBytes + rowBytes * height;
    if (image.isNull() || total > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    bytes.resize(static_cast<qsizetype>(total));
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    const auto put16 = [&](int64_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const auto put32 = [&](int64_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    const auto perMeter = [](int dots) { return static_cast<uint32_t>(dots ? dots : 2834); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(total));
    put32(6, 0);
    put32(10, HeadBytes);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(30, BiRgb);
    put32(34, static_cast<uint32_t>(rowBytes * height));
    put32(38, perMeter(image.dotsPerMeterX()));
    put32(42, perMeter(image.dotsPerMeterY()));
    put32(46, 0);
    put32(50, 0);
    // Rows bottom up, blue-green-red.
    for (int64_t y = 0; y < height; ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
        uint8_t* row = out + HeadBytes + (height - 1 - y) * rowBytes;
        uint8_t* b = row;
        for (int64_t x = 0; x < width; ++x) {
            const QRgb c = p[x];
            *b++ = static_cast<uint8_t>(qBlue(c));
            *b++ = static_cast<uint8_t>(qGreen(c));
            *b++ = static_cast<uint8_t>(qRed(c));
        }
        std::fill(b, row + rowBytes, uint8_t{0});
    }
    return true;
}

std::optional<BmpRows> bmpRows(QByteArrayView data) {
    const Bytes b(data);
    if (!b.has(0, 54) || b.u8(0) != 'B' || b.u8(1) != 'M' || b.u32(14) != 40 || b.u16(26) != 1 ||
        b.u16(28) != 24 || b.u32(30) != BiRgb) {
        return std::nullopt;
    }
    const int32_t width = b.i32(18);
    const int32_t height = b.i32(22);
    if (width <= 0 || height <= 0 || width > MaxBitmapSide || height > MaxBitmapSide) {
        return std::nullopt;
    }
    BmpRows rows;
    rows.size = QSize(width, height);
    rows.pixelOffset = b.u32(10);
    rows.rowBytes = (int64_t{width} * 24 + 31) / 32 * 4;
    if (rows.pixelOffset < 54 || !b.has(rows.pixelOffset, rows.rowBytes * height)) {
        return std::nullopt;
    }
    return rows;
}

QImage readBmpFile(const QString& path, std::optional<QByteArray>* bytes) {
    // A folder, a FIFO, a device or a file far larger than any panel picture is not read,
    // and nothing waits on it.
    const files::ReadResult file =
        files::readRegularFile(folders::toPath(path), MaxBitmapFileBytes);
    if (bytes) {
        *bytes = file.status == files::ReadStatus::Ok ? std::optional(file.bytes) : std::nullopt;
    }
    if (file.status != files::ReadStatus::Ok) {
        return {};
    }
    return readBmpData(file.bytes);
}

} // namespace kiki::panel
