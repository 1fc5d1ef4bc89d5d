// kikipanel-cli table dump|check|normalize
#include "AtomicWrite.h"
#include "CPanelTable.h"
#include "CliSupport.h"
#include "Folders.h"
#include "JsonOut.h"

namespace kiki::cli {
namespace {

const char* const TableUsage = R"(Usage:
  kikipanel-cli table dump FILE [--answer yes|no]
  kikipanel-cli table check FILE [--answer yes|no]
  kikipanel-cli table normalize FILE -o OUT [--answer yes|no]

dump   reads FILE exactly as the program does and prints one JSON object:
       result, questions, bitmap, buttonWidth, buttonHeight, columns, rows,
       cells (index, code, codeCount, sendPort, memo, texts) and carried.
       Texts are decoded from CP932; an undecodable byte becomes U+FFFD.
check  reads FILE, then checks the panel against its bitmap (the bitmap named
       in FILE, in FILE's folder) as the program does before opening a panel;
       prints each question asked on a line of its own, then the result text
       when it is not empty.
normalize
       reads FILE and writes the table file the program would save for it to
       OUT (canonical form, CR LF line ends, fresh key letters for the
       external-program cells); no bitmap is saved and nothing is published.
       OUT is replaced as a whole or not at all. Nothing is written when the
       read fails.

--answer yes|no   the answer to every question asked (default: no)
-o OUT            the file normalize writes

Exit status: 0 when the result text is empty, 1 when it is not, 2 for wrong usage.)";

// The panel as one JSON object on standard output, its members in sorted order as
// QJsonDocument gives them; written piece by piece, since a table may hold megabytes.
void dumpJson(const panel::CPanelTable& table, const QString& result,
              const QStringList& questions) {
    JsonOut j(stdout);
    j.beginObject();
    j.key("bitmap").cp932String(table.BitmapName);
    j.key("buttonHeight").number(table.ButtonHeight);
    j.key("buttonWidth").number(table.ButtonWidth);
    j.key("carried").cp932String(table.OtherRemoconData);
    j.key("cells").beginArray();
    for (const auto& b : table.Buttons) {
        j.beginObject();
        j.key("code").cp932String(std::string_view(b.Code.data(), b.Code.size()));
        j.key("codeCount").number(b.CodeCount);
        j.key("index").number(b.Index);
        j.key("memo").cp932String(b.Memo);
        j.key("sendPort").number(b.SendPort);
        j.key("texts").beginArray();
        for (const auto& t : b.Texts) {
            j.cp932String(t);
        }
        j.endArray();
        j.endObject();
    }
    j.endArray();
    j.key("columns").number(table.Columns);
    j.key("questions").beginArray();
    for (const QString& q : questions) {
        j.string(q);
    }
    j.endArray();
    j.key("result").string(result);
    j.key("rows").number(table.Rows);
    j.endObject();
}

int normalize(QStringList args, bool yes) {
    QString output;
    bool found = false;
    if (!takeOption(args, QStringLiteral("-o"), output, found) || !found || output.isEmpty() ||
        args.size() != 1 || args.first().startsWith(QLatin1String("-"))) {
        err(QString::fromUtf8(TableUsage));
        return ExitUsage;
    }
    AnsweringHandler answers(yes);
    panel::CPanelTable table;
    const QString result = table.ReadTable(folders::toPath(args.first()));
    for (const QString& q : answers.questions()) {
        out(q);
    }
    if (!result.isEmpty()) {
        out(result);
        return ExitFailed;
    }
    if (table.ExternalProgramCount() > panel::MaxExternalPrograms) {
        out(panel::tooManyExternalProgramsText());
        return ExitFailed;
    }
    const std::optional<std::string> text = table.TableText();
    QString reason;
    if (!text || !panel::writeFileAtomically(output, *text, &reason)) {
        out(QStringLiteral(u"テーブルファイル「%1」を書き込めませんでした。").arg(output));
        if (!reason.isEmpty()) {
            err(reason);
        }
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

int tableCommand(QStringList args) {
    if (const auto exit = usageRequested(args, TableUsage)) {
        return *exit;
    }
    const QString sub = args.takeFirst();
    QString answer = QStringLiteral("no");
    bool found = false;
    if (!takeOption(args, QStringLiteral("--answer"), answer, found) ||
        (answer != QLatin1String("yes") && answer != QLatin1String("no"))) {
        err(QStringLiteral("--answer takes yes or no"));
        return ExitUsage;
    }

    if (sub == QLatin1String("dump") || sub == QLatin1String("check")) {
        if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
            err(QString::fromUtf8(TableUsage));
            return ExitUsage;
        }
        AnsweringHandler answers(answer == QLatin1String("yes"));
        panel::CPanelTable table;
        QString result = table.ReadTable(folders::toPath(args.first()));
        if (sub == QLatin1String("check") && result.isEmpty()) {
            result = table.CheckBitmap();
        }
        if (sub == QLatin1String("dump")) {
            dumpJson(table, result, answers.questions());
            out(QString()); // the blank line that has always ended the dump
        } else {
            for (const QString& q : answers.questions()) {
                out(q);
            }
            if (!result.isEmpty()) {
                out(result);
            }
        }
        return result.isEmpty() ? ExitOk : ExitFailed;
    }
    if (sub == QLatin1String("normalize")) {
        return normalize(args, answer == QLatin1String("yes"));
    }
    return unknownCommand(QStringLiteral("table command"), sub, TableUsage);
}

} // namespace kiki::cli
