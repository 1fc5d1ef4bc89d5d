#pragma once
// Which serial port an exchange uses: a COM number (resolved through the settings) or,
// for tools and tests, an explicit device path.
#include <QString>
#include <cstdint>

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

// Sets comm up as both devices use their ports: the given speed, the port of ref, no parity,
// one stop bit, 8 data bits.
void setLineParameters(TComm& comm, int32_t baudRate, const PortRef& ref);

} // namespace kiki::device
