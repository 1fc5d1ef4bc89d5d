#pragma once
// TComm: the one serial-port class. Every device operation builds its own object, sets
// the line parameters, opens the port, runs one exchange and closes it again.
//
// The port is held exclusively while open: another TComm, in this process or another one
// (root included), cannot open the same device until Close.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QSerialPort;

namespace kiki::device {

class StopSignal;

class TComm {
public:
    TComm();
    ~TComm();
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    void SetPort(int32_t port) { Port = port; }
    void SetBaudRate(int32_t baudRate) { BaudRate = baudRate; }
    void SetByteSize(int16_t byteSize) { ByteSize = byteSize; }
    void SetParity(int16_t parity) { Parity = parity; }
    void SetStopBits(int16_t stopBits) { StopBits = stopBits; }
    // Opens this device path instead of the one behind "COM" + Port (empty: use Port).
    void SetDevicePath(const QString& path) { devicePath_ = path; }

    // Up to five attempts, no pause; true when the port is open. A Port below 1 or with more
    // than four digits is refused.
    bool Open();
    // Waits until what was written has left the line (at most a few character times more
    // than its wire time; a stalled driver is given up on), then closes.
    // Closing puts the port's earlier settings back, and a byte still on its way would go out
    // with them.
    void Close();
    bool IsOpen() const;

    // One synchronous write of the whole block; true exactly when all count bytes went out.
    bool Write(const void* data, int count);
    bool WriteByte(uint8_t byte);
    // Reads at most count bytes of those already waiting; returns how many were read.
    int Read(void* buffer, int count);
    // Received bytes waiting, the driver's included.
    int InQueueCount();

    // Blocks until at least one byte is waiting, ms have passed, or stop (when given) is
    // requested; true when a byte waits. Never spins: a line that has hung up returns false
    // at once and sets LineBroken. On the UI thread pending events are processed meanwhile.
    bool WaitForInput(int ms, const StopSignal* stop = nullptr);
    // The device went away while open (hang-up, unplugged adapter, read error).
    bool LineBroken() const { return broken_; }

    // The device path Open uses, for messages and tests.
    QString DevicePath() const;

    int16_t ByteSize = 0;
    int16_t StopBits = 0;
    int16_t Parity = 0;
    int32_t BaudRate = 9600;
    int32_t Port = 1;

private:
    bool openOnce(const QString& path);
    void applyLineSettings(); // after opening: purge, modem lines

    // Waits until what was written has left the line, bounded by its wire time.
    void drainOutput();
    // Time one character takes on the line with the current settings, in nanoseconds.
    int64_t characterNs() const;
    static int64_t steadyNs();
    static void sleepNs(int64_t ns);

    // The open line: QSerialPort with a lock on the node (Comm.cpp), or on Windows the
    // port's Win32 handle opened for overlapped I/O and the bytes a wait has already taken
    // from it (Comm_win.cpp).
#ifdef _WIN32
    struct Io;
    // A wait's read of one byte: start it, collect it (waiting for its cancel if asked).
    bool startRead();
    void finishRead(bool wait);
    void cancelRead();
    // Reads at most max of the bytes the driver already holds, never waiting for more.
    unsigned long readQueued(char* out, unsigned long max);
    // Moves every byte the driver holds into readAhead_.
    void takeQueued();

    void* handle_ = nullptr;
    Io* io_ = nullptr;
    std::string readAhead_;
#else
    void waitOnce(int ms, const StopSignal* stop);
    void configure(QSerialPort& serial) const;

    std::unique_ptr<QSerialPort> serial_;
    int lockFd_ = -1;
#endif
    // When the last byte written will have left the line, at the earliest (steady clock, ns);
    // 0 when nothing was written since the port opened.
    int64_t outputDoneByNs_ = 0;
    QString devicePath_;
    bool broken_ = false;
};

} // namespace kiki::device
