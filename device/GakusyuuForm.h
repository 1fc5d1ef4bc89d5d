#pragma once
// The learning dialog "リモコン学習中" and its worker. The worker runs the learn exchange
// with the unit, which waits as long as the user needs to aim a remote control and press a
// button; the dialog offers "中止" meanwhile and closes by itself once the outcome is in.
#include "PortRef.h"
#include "StopSignal.h"

#include <QDialog>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>

namespace Ui {
class TGakusyuuFm;
}

class TGakusyuuFm;

class TGakusyuuThread : public QThread {
    Q_OBJECT
public:
    // The port is taken here, on the UI thread: the worker never reads the option module.
    explicit TGakusyuuThread(const kiki::device::PortRef& port);
    // Asks the exchange to stop and waits for the thread to end.
    ~TGakusyuuThread() override;

    // Sets Running, then starts the thread. False when the thread could not be created:
    // Running is then false again and the exchange never ran.
    bool Start();
    // The stop request: the thread's interruption flag, and a signal that wakes the
    // exchange's wait at once, so the idle wait for a frame needs no periodic look.
    void Terminate();

    // Written by the worker before it clears Running; read by the UI thread afterwards.
    QString ErrorText;
    std::string LearnedCode;
    std::atomic<bool> Running{false};
    // Set before Start; receives LearnFinished on the UI thread.
    TGakusyuuFm* Dialog = nullptr;

protected:
    void run() override;

private:
    void Execute();

    const kiki::device::PortRef Port;
    kiki::device::StopSignal Stop;
};

class TGakusyuuFm : public QDialog {
    Q_OBJECT
public:
    explicit TGakusyuuFm(QWidget* owner);
    ~TGakusyuuFm() override;

    // The worker's outcome, taken over on the UI thread after the exchange has ended.
    void LearnFinished();

    // Refuses to close while the worker's outcome is still to come (and asks a running
    // worker to stop); every way of closing the dialog passes here.
    void done(int result) override;

    // The learned code text (480 hexadecimal digits), empty when nothing was learned.
    std::string LearnedText;
    std::unique_ptr<TGakusyuuThread> Thread;
    bool Done = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void TyuusiButtonClick();
    void TimerTimer();

    std::unique_ptr<Ui::TGakusyuuFm> ui;
    QTimer Timer;
};
