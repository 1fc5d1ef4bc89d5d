// kikipanel-cli panels lint|map: the panels of a folder as a whole.
#include "CliSupport.h"
#include "Folders.h"
#include "JsonOut.h"
#include "PanelMap.h"
#include "PanelSet.h"

#include <cstdio>

namespace kiki::cli {
namespace {

// Turns the panels of one folder into a report and prints it as lines, as JSON or as a graph.
// panelsCommand takes the options out of args first, so that what is left can only be the folder,
// and check() then gives the report or prints why there is none. For lint the report goes to
// printJson or printText and its problems decide the exit status; for map it becomes the graph's
// text.
const char* const PanelsUsage = R"(Usage:
  kikipanel-cli panels lint [FOLDER] [--json] [--publish DIR | --no-publish]
  kikipanel-cli panels map [FOLDER] [--dot]

lint   checks every panel (機器操作?.tbl) of FOLDER, by default the work folder, and
       compares it with its published copy in DIR, by default the publish folder.
       Prints one line per problem: the panel, the cell where there is one, the
       text and the problem's code in brackets. With --json prints one object:
       panels (the table files checked) and problems (cell, or null; code; panel;
       text). Files are only read; no question is asked. Notes (a labels file the
       editor no longer uses, its bitmap changed by another program) follow the
       problems, as lines of the same form (in JSON: notes, with the same fields);
       they are not problems and do not change the exit status.
map    prints the panels and their panel-switch cells as a Graphviz graph: a node
       per panel (identifier, cell count), an edge per panel-switch cell (its
       cell number); targets with no table file are red and dashed, in a cluster
       of their own. Draw it with: dot -Tsvg

Exit status: 0 no problem (map: written), 1 problems, 2 when it could not run (the
reason on standard error) or for wrong usage.)";

// Takes a flag out of args; true when it was there.
bool takeFlag(QStringList& args, const QString& name) {
    // Takes out every copy of the flag, so a repeated one is not left behind to be counted as a
    // folder.
    return args.removeAll(name) > 0;
}

std::optional<panel::PanelSetReport> check(const QString& folder, const QString& publish) {
    QString reason;
    auto report = panel::checkPanelSet(folder, publish, &reason);
    if (!report) {
        err(reason);
    }
    return report;
}

// Serves problems and notes alike, inside an array the caller has opened. The keys go out sorted,
// as JsonOut wants them from its callers; a negative cell stands for no cell, while cell 0 is a
// real one.
void printProblems(JsonOut& j, const std::vector<panel::PanelProblem>& problems) {
    for (const auto& p : problems) {
        j.beginObject();
        j.key("cell");
        if (p.cell >= 0) {
            j.number(p.cell);
        } else {
            j.null();
        }
        j.key("code").string(p.code);
        j.key("panel").string(p.panel);
        j.key("text").string(p.text);
        j.endObject();
    }
}

// The members stay sorted, so notes come first here although printText puts them last. The closing
// endObject brings the writer's depth to zero, which ends the line and flushes stdout.
void printJson(const panel::PanelSetReport& report) {
    JsonOut j(stdout);
    j.beginObject();
    j.key("notes").beginArray();
    printProblems(j, report.notes);
    j.endArray();
    j.key("panels").beginArray();
    for (const auto& p : report.panels) {
        j.string(p.file);
    }
    j.endArray();
    j.key("problems").beginArray();
    printProblems(j, report.problems);
    j.endArray();
    j.endObject();
}

void printText(const panel::PanelSetReport& report) {
    for (const auto* list : {&report.problems, &report.notes}) {
        for (const auto& p : *list) {
            const QString where =
                p.cell >= 0 ? QStringLiteral(u"%1 セル%2").arg(p.panel).arg(p.cell) : p.panel;
            // One arg call fills in all three texts, so a "%1" inside one of them is not taken for
            // a place to fill. Cell 3 of panel A gives "A セル3: text [code]", a negative cell "A:
            // text [code]".
            out(panel::withControlsEscaped(
                QStringLiteral("%1: %2 [%3]").arg(where, p.text, p.code)));
        }
    }
}

} // namespace

int panelsCommand(QStringList args) {
    if (const auto exit = usageRequested(args, PanelsUsage)) {
        return *exit;
    }
    const QString sub = args.takeFirst();
    if (sub == QLatin1String("lint")) {
        // --publish first: its value is the word after it, never an option.
        QString publish = folders::publishFolder();
        bool found = false;
        const bool publishOk = takeOption(args, QStringLiteral("--publish"), publish, found) &&
                               !(found && publish.startsWith(QLatin1String("-")));
        const bool json = takeFlag(args, QStringLiteral("--json"));
        const bool noPublish = takeFlag(args, QStringLiteral("--no-publish"));
        // An empty DIR is refused because check() is given an empty name for --no-publish, so the
        // two could not be told apart.
        if (!publishOk || (found && (noPublish || publish.isEmpty())) || args.size() > 1 ||
            (!args.isEmpty() && args.first().startsWith(QLatin1String("-")))) {
            err(QString::fromUtf8(PanelsUsage));
            return ExitUsage;
        }
        const QString folder = args.isEmpty() ? folders::workFolder() : args.first();
        // A folder named on the command line that cannot be read is a mistake of the
        // command, as FOLDER is; the default one may simply not exist yet (nothing published).
        if (found) {
            // Only the publish folder's fault is reported here: when FOLDER has one itself, this
            // stays empty and check() is left to deal with that folder.
            const QString fault =
                panel::folderFault(folder).isEmpty() ? panel::folderFault(publish) : QString();
            if (!fault.isEmpty()) {
                err(fault);
                return ExitUsage;
            }
        }
        const auto report = check(folder, noPublish ? QString() : publish);
        if (!report) {
            return ExitUsage;
        }
        if (json) {
            printJson(*report);
        } else {
            printText(*report);
        }
        return report->problems.empty() ? ExitOk : ExitFailed;
    }
    if (sub == QLatin1String("map")) {
        // The result is dropped on purpose: the call only removes the flag, which the next test
        // would refuse as an unknown option.
        takeFlag(args, QStringLiteral("--dot")); // the one form there is
        if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QLatin1String("-")))) {
            err(QString::fromUtf8(PanelsUsage));
            return ExitUsage;
        }
        const QString folder = args.isEmpty() ? folders::workFolder() : args.first();
        const auto report = check(folder, QString());
        if (!report) {
            return ExitUsage;
        }
        const std::string dot = panel::panelMapDot(*report);
        std::fwrite(dot.data(), 1, dot.size(), stdout);
        std::fflush(stdout);
        return ExitOk;
    }
    return unknownCommand(QStringLiteral("panels command"), sub, PanelsUsage);
}

} // namespace kiki::cli
