#pragma once
// Loading a panel bitmap from outside: only a sound Windows BMP is accepted.
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace kiki::panel {

// Largest picture side and size accepted; anything larger is taken as damaged.
inline constexpr qint64 MaxBitmapSide = 32768;
inline constexpr qint64 MaxBitmapBytes = 256LL * 1024 * 1024; // decoded, 4 bytes a pixel

// Whether the bytes are a structurally sound BMP: known header, sane size, data that fits
// the file, palette indexes inside the palette, RLE data inside the picture.
bool isSoundBmp(QByteArrayView data);

// The picture of a BMP file, or a null image when the file is missing, unreadable or not a
// sound BMP (whatever its name says).
QImage readBmpFile(const QString& path);

// The bytes of a 24-bit uncompressed BMP file holding the picture; empty when the picture
// is null or cannot be encoded. Every panel bitmap this program writes goes through here.
QByteArray bmpFileBytes(const QImage& picture);

} // namespace kiki::panel
