#include "PanelMarks.h"

#include "PanelSet.h"

#include <QApplication>
#include <QListWidget>
#include <QStyle>

namespace kiki::app {

void markPanelProblems(QListWidget* list, const QString& workFolder, const QString& publishFolder) {
    const auto report = panel::checkPanelSet(workFolder, publishFolder);
    if (!report) {
        return;
    }
    // Small enough to keep the rows as high as the text.
    list->setIconSize(QSize(12, 12));
    const QIcon mark = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const auto problems = report->problemsOf(item->text());
        if (problems.empty()) {
            continue;
        }
        QStringList lines;
        QStringList codes;
        for (const auto& p : problems) {
            lines << (p.cell >= 0 ? QStringLiteral(u"セル%1: %2").arg(p.cell).arg(p.text) : p.text);
            codes << p.code;
        }
        item->setIcon(mark);
        item->setToolTip(lines.join(u'\n'));
        item->setData(Qt::AccessibleDescriptionRole, lines.join(u'\n'));
        item->setData(ProblemCodesRole, codes);
    }
}

} // namespace kiki::app
