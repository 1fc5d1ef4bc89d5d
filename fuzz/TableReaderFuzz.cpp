// Fuzzes the table reader with arbitrary table files, parsed in memory as the program parses
// a file's bytes (see checkTableFile for what each input must satisfy).
#include "FuzzChecks.h"
#include "FuzzSupport.h"

using namespace kiki;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::startQt(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = fuzz::folderPath() / "fuzz.tbl";
    if (fuzz::checkTableFile(data, size, path)) {
        std::abort();
    }
    return 0;
}
