#pragma once
// What an exchange must leave behind on every path: no open descriptor and no lock on its
// device.
#include "Comm.h"
#include "PortRef.h"

#include <QString>
#include <dirent.h>

namespace kiki::test {

// Descriptors this process holds open.
inline int openDescriptors() {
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
}

// Whether a new TComm opens the device now.
inline bool opensAgain(const QString& path) {
    device::TComm comm;
    device::setLineParameters(comm, 9600, device::PortRef::device(path));
    return comm.Open();
}

} // namespace kiki::test
