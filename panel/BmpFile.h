#pragma once
// Loading a panel bitmap from outside: only a sound Windows BMP is accepted.
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace kiki::panel {

// Largest picture side and size accepted; anything larger is taken as damaged.
inline constexpr qint64 MaxBitmapSide = 32768;
inline constexpr qint64 MaxBitmapBytes = 256LL * 1024 * 1024; // decoded, 4 bytes a pixel
// Largest bitmap file read: the decoded limit and room for headers and a palette.
inline constexpr qint64 MaxBitmapFileBytes = MaxBitmapBytes + 65536;

// Whether the bytes are a BMP that decodes safely: a known header, a sane size, a supported
// compression, pixel data that is all there, palette indexes inside the palette, RLE data
// inside the picture. Fields the decoder does not use are not judged.
bool isSoundBmp(QByteArrayView data);
// The picture size of a sound BMP, from the same checks without decoding the pixels.
std::optional<QSize> soundBmpSize(QByteArrayView data);

// What a BMP file's first bytes and its size tell, without the rest of the file: for most
// pictures the whole verdict of the checks above. Only where pixel values are judged (RLE
// data, palette indexes when the palette is not full) do they need the whole file.
struct BmpHeadCheck {
    enum class Verdict { Sound, NotSound, NeedsWhole } verdict = Verdict::NotSound;
    QSize size; // when Sound
};
// Enough for every header, its colour masks and the file header before it.
inline constexpr int64_t BmpHeadBytes = 1024;
// head: the file's first bytes (BmpHeadBytes of them, or the whole file when shorter).
BmpHeadCheck checkBmpHead(QByteArrayView head, int64_t fileSize);

// The picture of BMP bytes, or a null image when they are not a sound BMP.
QImage readBmpData(QByteArrayView data);

// The picture of a BMP file, or a null image when the path is missing, no regular file
// (a folder, a FIFO: never waited on), unreadable, or not a sound BMP (whatever its name
// says). bytes, when given, gets the file's bytes as read (nothing when none were), for
// telling later whether someone else has written the file.
QImage readBmpFile(const QString& path, std::optional<QByteArray>* bytes = nullptr);

// The bytes of a 24-bit uncompressed BMP file holding the picture; empty when the picture
// is null or cannot be encoded. Every panel bitmap this program writes goes through here.
QByteArray bmpFileBytes(const QImage& picture);
// The same into `into`, whose storage is reused when it is large enough and not shared; false
// (into empty) when the picture is null or cannot be encoded.
bool bmpFileBytes(const QImage& picture, QByteArray& into);

// Where the pixel rows of a 24-bit uncompressed bottom-up BMP lie (what bmpFileBytes
// writes), for comparing two such files without decoding them; nothing for any other kind.
struct BmpRows {
    QSize size;
    int64_t pixelOffset = 0; // the bottom row
    int64_t rowBytes = 0;    // padded to four bytes
};
std::optional<BmpRows> bmpRows(QByteArrayView data);

} // namespace kiki::panel
