#include "GakusyuuForm.h"

#include "MessageBox.h"
#include "OptionModule.h"
#include "RemoconProtocol.h"
#include "UiFont.h"
#include "WorkerStart.h"
#include "ui_GakusyuuForm.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int TimerIntervalMs = 500;

} // namespace

TGakusyuuThread::TGakusyuuThread(const kiki::device::PortRef& port) : Port(port) {}

TGakusyuuThread::~TGakusyuuThread() {
    Terminate();
    wait();
    // Running was cleared after the worker's last use of its fields. Reading it shows that
    // order to the thread sanitizer, which cannot see inside QThread::wait.
    static_cast<void>(Running.load());
}

bool TGakusyuuThread::Start() {
    return kiki::device::startWorker(*this, Running);
}

void TGakusyuuThread::Terminate() {
    requestInterruption();
    Stop.request();
}

void TGakusyuuThread::run() {
    Execute();
}

void TGakusyuuThread::Execute() {
    const kiki::device::LearnResult result = kiki::device::RemoconLearn(Port, Stop);
    ErrorText = result.error;
    LearnedCode = result.code;
    // Cleared after the results are in place: whoever sees false may read them.
    Running.store(false);
    if (Dialog != nullptr) {
        // A queued call runs on the dialog's thread; it is dropped if the dialog is gone.
        QMetaObject::invokeMethod(
            Dialog, [dialog = Dialog] { dialog->LearnFinished(); }, Qt::QueuedConnection);
    }
}

TGakusyuuFm::TGakusyuuFm(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TGakusyuuFm>()) {
    ui->setupUi(this);
    setFixedSize(size());
    setFont(kiki::uiFont(11));
    ui->Label1->setFont(kiki::uiFont(16));
    connect(ui->TyuusiButton, &QPushButton::clicked, this, &TGakusyuuFm::TyuusiButtonClick);
    connect(&Timer, &QTimer::timeout, this, &TGakusyuuFm::TimerTimer);
    Timer.setInterval(TimerIntervalMs);
    Timer.start();
    FormCreate();
}

TGakusyuuFm::~TGakusyuuFm() {
    // FormDestroy: the worker waits for its thread, should it still run.
    Thread.reset();
}

void TGakusyuuFm::FormCreate() {
    LearnedText.clear();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TGakusyuuFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Thread && !Done) {
        FormShow();
    }
}

void TGakusyuuFm::FormShow() {
    Thread = std::make_unique<TGakusyuuThread>(OptionMdl ? OptionMdl->RemoconPort : 0);
    Thread->Dialog = this;
    if (!Thread->Start()) {
        // No worker will hand over: the outcome is taken over as a failed learn, so the
        // dialog tells the user and closes like after any other failure.
        Thread->ErrorText = QStringLiteral(u"リモコン学習を始められませんでした。");
        QMetaObject::invokeMethod(this, &TGakusyuuFm::LearnFinished, Qt::QueuedConnection);
    }
}

void TGakusyuuFm::LearnFinished() {
    // Reading Running orders the worker's results before this point; the call is queued
    // only after the worker has cleared it.
    if (!Thread || Thread->Running.load()) {
        return;
    }
    if (Thread->ErrorText.isEmpty()) {
        LearnedText = Thread->LearnedCode;
        ui->TyuusiButton->setText(QStringLiteral(u"学習成功"));
    } else {
        kiki::MessageBox::warning(this, Thread->ErrorText, QStringLiteral(u"警告"));
        LearnedText.clear();
    }
    Done = true;
}

void TGakusyuuFm::TimerTimer() {
    if (Done) {
        accept();
    }
}

void TGakusyuuFm::TyuusiButtonClick() {
    if (Thread) {
        Thread->Terminate();
    }
}

void TGakusyuuFm::done(int result) {
    if (Thread && !Done) {
        if (Thread->Running.load()) {
            Thread->Terminate();
        }
        return;
    }
    QDialog::done(result);
}
