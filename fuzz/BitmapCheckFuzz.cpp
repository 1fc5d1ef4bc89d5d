// Fuzzes the decoding of panel bitmaps with arbitrary bytes, in memory as the bitmap check
// decodes a file's bytes (see checkBitmap for what each input must satisfy).
#include "FuzzChecks.h"
#include "FuzzSupport.h"

using namespace kiki;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::startQt(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzz::checkBitmap(data, size)) {
        std::abort();
    }
    return 0;
}
