#pragma once
// The continuous sender of a held-down command: sends one learned code again and again
// until the stop request, so the device sees the remote-control button held down.
#include "PortRef.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <string>

class TRenzokuSendThread : public QThread {
    Q_OBJECT
public:
    // The port is taken here, on the UI thread: the worker never reads the option module.
    explicit TRenzokuSendThread(const kiki::device::PortRef& port);
    // Asks the loop to stop and waits for the send under way to end.
    ~TRenzokuSendThread() override;

    // Sets Running, then starts the thread. False when the thread could not be created:
    // Running is then false again and nothing is sent.
    bool Start();

    // Set before Start, only read by the worker.
    std::string CodeText;
    int PortIndex = 0;
    // True from Start until the loop has ended.
    std::atomic<bool> Running{false};
    // The last send's error text, empty when it went through; read once Running is false.
    QString LastError;

protected:
    void run() override;

private:
    void Execute();
    // Sleeps about ms, looking at the stop request every few milliseconds; false when a
    // stop was requested.
    bool pause(int ms);

    const kiki::device::PortRef Port;
};
