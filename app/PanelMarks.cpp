/*
 * Checks a folder's panels on a worker thread and shows the result on the list's rows. start()
 * tells earlier runs to stop and adds a new one to running_; when a thread ends, finished() runs
 * on the marker's own thread and passes on the report of the newest run only. The worker writes
 * into its Run through a raw pointer, so running_ must keep each Run until its thread has ended.
 */
#include "PanelMarks.h"

#include "PlainText.h"

#include <QApplication>
#include <QHash>
#include <QListWidget>
#include <QPixmap>
#include <QStyle>
#include <QThread>
#include <algorithm>
#include <optional>

namespace kiki::app {

QIcon noMarkIcon() {
    QPixmap blank(ProblemMarkSide, ProblemMarkSide);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

void markPanelProblems(QListWidget* list, const panel::PanelSetReport& report) {
    list->setIconSize(QSize(ProblemMarkSide, ProblemMarkSide));
    const QIcon mark = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const QString notUtf8 = QStringLiteral("name-not-utf8");
    // The rows of an earlier check's unlisted names go; this check says what is there now.
    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->item(row)->data(UnlistedNameRole).toBool()) {
            delete list->takeItem(row);
        }
    }
    const auto markItem = [&mark](QListWidgetItem* item,
                                  const std::vector<panel::PanelProblem>& problems) {
        QStringList lines;
        QStringList codes;
        for (const auto& p : problems) {
            // A negative cell marks a problem that belongs to no single cell; cell 3 puts "セル3："
            // before the text.
            lines << (p.cell >= 0 ? QStringLiteral(u"セル%1：%2").arg(p.cell).arg(p.text) : p.text);
            codes << p.code;
        }
        item->setIcon(mark);
        item->setToolTip(plainToolTip(lines.join(u'\n')));
        item->setData(Qt::AccessibleDescriptionRole, lines.join(u'\n'));
        item->setData(ProblemCodesRole, codes);
    };
    // The problems by panel, gathered once: a list of a thousand panels is not searched a
    // thousand times over. A name that is no UTF-8 may read like a listed one: it is a file
    // of its own.
    QHash<QString, std::vector<panel::PanelProblem>> byPanel;
    for (const panel::PanelProblem& p : report.problems) {
        if (p.code != notUtf8) {
            byPanel[p.panel].push_back(p);
        }
    }
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const auto found = byPanel.constFind(item->text());
        if (found != byPanel.cend()) {
            markItem(item, *found);
        } else if (item->icon().isNull()) {
            item->setIcon(noMarkIcon());
        }
    }
    // Table files the folder listing cannot show are listed with their problem, to be seen
    // but not opened.
    for (const panel::PanelProblem& p : report.problems) {
        if (p.code != notUtf8 || !p.panel.endsWith(QStringLiteral(".tbl"), Qt::CaseInsensitive)) {
            continue;
        }
        auto* item = new QListWidgetItem(p.panel, list);
        // Without ItemIsSelectable the row cannot be selected, and the page opens only selected
        // rows.
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(UnlistedNameRole, true);
        markItem(item, {p});
    }
}

// stop is atomic because it is set while the check may be reading it. report needs no lock: it is
// read only after wait().
struct PanelProblemMarker::Run {
    std::atomic<bool> stop{false};
    std::optional<panel::PanelSetReport> report;
    std::unique_ptr<QThread> thread;
};

PanelProblemMarker::PanelProblemMarker(QListWidget* list) : QObject(list), list_(list) {}

// All runs are told to stop before the first wait, so they wind down together and not one after
// another.
PanelProblemMarker::~PanelProblemMarker() {
    for (const auto& run : running_) {
        run->stop = true;
    }
    for (const auto& run : running_) {
        run->thread->wait();
    }
}

void PanelProblemMarker::start(const QString& workFolder, const QString& publishFolder) {
    for (const auto& run : running_) {
        run->stop = true;
    }
    auto run = std::make_shared<Run>();
    // The thread's function holds a plain pointer because a shared one would make the Run own
    // itself through its thread and never be freed.
    Run* r = run.get();
    run->thread.reset(QThread::create([r, workFolder, publishFolder] {
        r->report = panel::checkPanelSet(workFolder, publishFolder, nullptr, &r->stop);
    }));
    connect(run->thread.get(), &QThread::finished, this, [this, r] { finished(r); });
    running_.push_back(run);
    run->thread->start(QThread::LowPriority);
}

void PanelProblemMarker::finished(Run* r) {
    const auto at = std::find_if(running_.begin(), running_.end(),
                                 [r](const std::shared_ptr<Run>& run) { return run.get() == r; });
    if (at == running_.end()) {
        return;
    }
    const std::shared_ptr<Run> run = *at;
    // Must be worked out before erase(). With runs A and B in the list, A ending is not the latest
    // and its report is dropped.
    const bool latest = at + 1 == running_.end();
    running_.erase(at);
    // finished is emitted while the thread is still winding down, and a QThread must not be
    // destroyed before it has ended.
    run->thread->wait();
    if (latest && !run->stop && run->report && list_) {
        markPanelProblems(list_, *run->report);
        emit marked();
    }
}

} // namespace kiki::app
