/*
 * Recognises a lone version request and answers it through C stdio, with no Qt object involved.
 */
#include "VersionOption.h"

#include "KikiVersion.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace kiki {

const char* version() {
    return KIKI_VERSION;
}

bool versionAsked(int argc, char** argv) {
    return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

void printVersion(const char* program) {
#ifdef _WIN32
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // An output handle that already exists, such as a file or a pipe, is kept; the parent's
    // console is attached only when there is none.
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::FILE* reopened = nullptr;
        freopen_s(&reopened, "CONOUT$", "w", stdout);
    }
    // The same bytes as on other systems and as kikipanel-cli: no carriage return.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::printf("%s %s\n", program, KIKI_VERSION);
    std::fflush(stdout);
}

} // namespace kiki
