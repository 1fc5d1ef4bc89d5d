#include "PanelLock.h"

#include "MessageBox.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

namespace kiki::app {
namespace {

// How long a lock file that cannot be read yet is given to get its content: the program
// that makes one writes it at once, so only a dead one leaves it unreadable longer.
constexpr int UnreadableGraceMs = 500;

QString orUnknown(const QString& text) {
    return text.isEmpty() ? QStringLiteral("?") : text;
}

// "2026-12-18 09:30（3時間前）"
QString sinceText(const QDateTime& when) {
    if (!when.isValid()) {
        return QStringLiteral("?");
    }
    const qint64 minutes = std::max<qint64>(0, when.secsTo(QDateTime::currentDateTime()) / 60);
    QString ago;
    if (minutes < 60) {
        ago = QStringLiteral(u"%1分前").arg(minutes);
    } else if (minutes < 48 * 60) {
        ago = QStringLiteral(u"%1時間前").arg(minutes / 60);
    } else {
        ago = QStringLiteral(u"%1日前").arg(minutes / (24 * 60));
    }
    return QStringLiteral(u"%1（%2）").arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm")), ago);
}

// The name a lock file of this computer carries: QLockFile writes COMPUTERNAME on Windows,
// which is not the DNS host name and need not match its letter case.
bool isThisComputer(const QString& host) {
#ifdef Q_OS_WIN
    return host.compare(qEnvironmentVariable("COMPUTERNAME"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
#else
    return host == QSysInfo::machineHostName();
#endif
}

} // namespace

struct PanelLock::Lock {
    QString filePath; // the table file or bitmap locked
    bool isBitmap = false;
    std::unique_ptr<QLockFile> file;
    enum class State { Held, NotPossible, HeldHere, HeldOnOtherHost } state = State::NotPossible;
    qint64 pid = 0;
    QString host;
    QString program;

    Lock(const QString& path, bool bitmap)
        : filePath(path), isBitmap(bitmap), file(std::make_unique<QLockFile>(lockPath(path))) {
        // An editor stays open for hours: only a dead holder makes a lock stale, never its age.
        file->setStaleLockTime(0);
        attempt();
    }

    void attempt() {
        if (file->tryLock(0)) {
            state = State::Held;
            return;
        }
        if (file->error() != QLockFile::LockFailedError) {
            state = State::NotPossible;
            return;
        }
        const QDeadlineTimer grace(UnreadableGraceMs);
        while (!file->getLockInfo(&pid, &host, &program)) {
            if (grace.hasExpired()) {
                // Empty or damaged: nobody can be shown as its holder, so nobody holds it.
                if (file->removeStaleLockFile() && file->tryLock(0)) {
                    state = State::Held;
                    return;
                }
                state = State::HeldHere;
                return;
            }
            QThread::msleep(50);
            if (file->tryLock(0)) {
                state = State::Held;
                return;
            }
        }
        state = !host.isEmpty() && !isThisComputer(host) ? State::HeldOnOtherHost : State::HeldHere;
    }

    QString name() const { return QFileInfo(filePath).fileName(); }
    QString lockFileText() const {
        return QStringLiteral(u"ロックファイル：%1")
            .arg(QDir::toNativeSeparators(file->fileName()));
    }

    QString heldHereText() const {
        const QString first =
            isBitmap ? QStringLiteral(u"ビットマップ「%1」を共有するパネルが、ほかのプログラムで"
                                      u"編集中のため開けません。")
                           .arg(name())
                     : QStringLiteral(u"パネル「%1」は、ほかのプログラムで編集中のため開けません。")
                           .arg(name());
        QString text = first + u'\n';
        if (pid > 0) {
            text +=
                QStringLiteral(u"編集中のプログラム：%1（プロセス番号 %2、コンピューター %3）\n")
                    .arg(orUnknown(program))
                    .arg(pid)
                    .arg(orUnknown(host));
        }
        return text + lockFileText() +
               QStringLiteral(u"\nそちらでパネルを閉じてから開いてください。");
    }

    QString otherHostQuestion() const {
        const QString what = isBitmap ? QStringLiteral(u"ビットマップ「%1」").arg(name())
                                      : QStringLiteral(u"パネル「%1」").arg(name());
        return QStringLiteral(
                   u"%1は、ほかのコンピューター「%2」のプログラム（%3、プロセス番号 %4）が"
                   u"%5から編集中です。\n%6\n"
                   u"そのコンピューターで編集していないことを確かめてから"
                   u"引き継いでください。引き継いで開きますか？")
            .arg(what, host, orUnknown(program))
            .arg(pid)
            .arg(sinceText(QFileInfo(file->fileName()).lastModified()), lockFileText());
    }

    bool settle(QWidget* owner) {
        switch (state) {
        case State::Held:
        case State::NotPossible:
            return true;
        case State::HeldHere:
            MessageBox::warning(owner, heldHereText());
            return false;
        case State::HeldOnOtherHost:
            if (!MessageBox::question(owner, otherHostQuestion())) {
                return false;
            }
            if (file->removeStaleLockFile() && file->tryLock(0)) {
                state = State::Held;
                return true;
            }
            attempt(); // taken meanwhile, or not removable: say who has it now
            return settle(owner);
        }
        return false;
    }
};

QString PanelLock::lockPath(const QString& filePath) {
    return filePath + QStringLiteral(".lock");
}

PanelLock::PanelLock(const QString& tablePath) : table_(std::make_unique<Lock>(tablePath, false)) {}

void PanelLock::lockBitmap(const QString& bitmapPath) {
    bitmap_ = std::make_unique<Lock>(bitmapPath, true);
}

bool PanelLock::settle(QWidget* owner) {
    return table_->settle(owner) && (!bitmap_ || bitmap_->settle(owner));
}

PanelLock::~PanelLock() = default; // QLockFile removes its file when it held the lock

} // namespace kiki::app
