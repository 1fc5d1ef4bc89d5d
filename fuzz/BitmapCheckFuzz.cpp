// Fuzzes the decoding of panel bitmaps with arbitrary bytes, in memory as the bitmap check
// decodes a file's bytes. What decodes must be a sound BMP of a sane size; what is not sound
// must not decode.
#include "BmpFile.h"
#include "FuzzSupport.h"

using namespace kiki;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::startQt(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QImage image = panel::readBmpData(bytes);
    if (image.isNull()) {
        return 0;
    }
    if (!panel::isSoundBmp(bytes) || image.width() > panel::MaxBitmapSide ||
        image.height() > panel::MaxBitmapSide ||
        int64_t{image.width()} * image.height() * 4 > panel::MaxBitmapBytes) {
        std::abort();
    }
    return 0;
}
