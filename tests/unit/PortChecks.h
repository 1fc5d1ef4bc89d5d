#pragma once
// What an exchange must leave behind on every path: no open descriptor and no lock on its
// device.
#include "Comm.h"
#include "PortRef.h"

#include <QString>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef MessageBox
#else
#include <dirent.h>
#endif

namespace kiki::test {

// Descriptors (on Windows, handles) this process holds open.
inline int openDescriptors() {
#ifdef _WIN32
    DWORD n = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &n) ? static_cast<int>(n) : -1;
#else
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int n = 0;
    while (const dirent* e = ::readdir(dir)) {
        n += e->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(dir);
    return n - 1; // the directory's own
#endif
}

// Whether a new TComm opens the device now.
inline bool opensAgain(const QString& path) {
    device::TComm comm;
    device::setLineParameters(comm, 9600, device::PortRef::device(path));
    return comm.Open();
}

} // namespace kiki::test
