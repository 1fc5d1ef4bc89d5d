// A second program that holds a file open, as the host holds its copy of a panel:
//
//   file_holder PATH read|read-write
//
// opens PATH for reading with the given sharing (never delete sharing), writes "held" on its
// standard output and keeps the file open until its standard input closes.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: file_holder PATH read|read-write\n");
        return 2;
    }
    const DWORD share = std::wcscmp(argv[2], L"read-write") == 0
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE
                            : FILE_SHARE_READ;
    HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("failed %lu\n", ::GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
    ::CloseHandle(file);
    return 0;
}
