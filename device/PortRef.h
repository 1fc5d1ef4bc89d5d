#pragma once
// Which serial port an exchange uses: a COM number (resolved through the settings) or,
// for tools and tests, an explicit device path.
#include <QString>

namespace kiki::device {

class TComm;

struct PortRef {
    PortRef(int comNumber = 1) : com(comNumber) {} // NOLINT: a plain port number is a PortRef
    static PortRef device(const QString& path) {
        PortRef r;
        r.path = path;
        return r;
    }

    int com = 1;
    QString path; // wins over com when not empty
};

// Gives comm the port of ref.
void selectPort(TComm& comm, const PortRef& ref);

} // namespace kiki::device
