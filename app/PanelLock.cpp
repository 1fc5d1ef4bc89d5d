#include "PanelLock.h"

#include <QFileInfo>
#include <QLockFile>

namespace kiki::app {

QString PanelLock::lockPath(const QString& tablePath) {
    return tablePath + QStringLiteral(".lock");
}

PanelLock::PanelLock(const QString& tablePath)
    : lock_(std::make_unique<QLockFile>(lockPath(tablePath))) {
    // An editor stays open for hours: only a dead holder makes a lock stale, never its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        return;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        return;
    }
    heldElsewhere_ = true;
    const QString panel = QFileInfo(tablePath).fileName();
    qint64 pid = 0;
    QString host;
    QString program;
    if (lock_->getLockInfo(&pid, &host, &program)) {
        message_ = QStringLiteral(u"パネル「%1」は、ほかのプログラムで編集中のため開けません。\n"
                                  u"編集中のプログラム：%2（プロセス番号 %3、コンピュータ %4）\n"
                                  u"そちらでパネルを閉じてから開いてください。")
                       .arg(panel, program.isEmpty() ? QStringLiteral("?") : program)
                       .arg(pid)
                       .arg(host.isEmpty() ? QStringLiteral("?") : host);
    } else {
        message_ = QStringLiteral(u"パネル「%1」は、ほかのプログラムで編集中のため開けません。\n"
                                  u"そちらでパネルを閉じてから開いてください。")
                       .arg(panel);
    }
}

PanelLock::~PanelLock() = default; // QLockFile removes its file when it held the lock

} // namespace kiki::app
