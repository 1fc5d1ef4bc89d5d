// kikipanel-cli table dump|check|normalize
#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "CliSupport.h"
#include "Folders.h"
#include "JsonOut.h"
#include "TableText.h"

namespace kiki::cli {
namespace {

// Reads panel table files and shows, checks, rewrites or compares them. tableCommand takes
// --answer out first, then picks the subcommand; each one reads its tables under an
// AnsweringHandler, so that questions raised by the read get a fixed answer instead of stopping
// for a user. A read gives a result text, and an empty one means success, which decides whether
// the work goes on and, for most subcommands, the exit status. The JSON forms write straight to
// stdout through JsonOut, so the order of the calls is the order of the members.
const char* const TableUsage = R"(Usage:
  kikipanel-cli table dump FILE [--answer yes|no]
  kikipanel-cli table check FILE [--answer yes|no]
  kikipanel-cli table normalize FILE -o OUT [--answer yes|no]
  kikipanel-cli table text FILE [--answer yes|no]
  kikipanel-cli table diff OLD NEW [--json] [--answer yes|no]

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

text   prints FILE as UTF-8 lines, the same on every run, for people and for
       git's textconv: the bitmap, the grid, one line per cell (its command in
       the words of the panel editor's tooltip) and per learned code, the
       carried lines. Questions are printed first ("確かめ: "); a table that
       cannot be read prints that text. Exit status 0 (so that git goes on),
       2 for wrong usage.
diff   compares two table files cell by cell: the grid, the bitmap name, each
       cell whose command changed (before → after), the learned codes added,
       removed or changed by slot, the carried lines, and the cells whose
       pixels differ in the two bitmaps (each found beside its table file).
       With --json prints one object: bitmap, carried, size (null or
       {after, before}); cells ({after, afterShort, before, beforeShort,
       cell}); codes ({after, before: null or {code, memo}; cell; change:
       added, removed or changed; slot from 1}); pixels (cell numbers, or
       null when the bitmaps could not be compared) and pixelsNote.
       Exit status 0 same, 1 different, 2 when a table cannot be read or for
       wrong usage.

--answer yes|no   the answer to every question asked (default: no; for text and
                  diff: yes, so that the whole file is read)
-o OUT            the file normalize writes

Exit status: 0 when the result text is empty, 1 when it is not, 2 for wrong usage.)";

// An array member: name, then each item as write() writes it.
template <typename Items, typename Write>
void arrayOf(JsonOut& j, const char* name, const Items& items, Write write) {
    // The callback must write exactly one complete value for each item, since the brackets are the
    // only thing added here. No items give an empty array, so the member is present either way.
    j.key(name).beginArray();
    for (const auto& item : items) {
        write(item);
    }
    j.endArray();
}

// The panel as one JSON object on standard output, its members in sorted order as
// QJsonDocument gives them; written piece by piece, since a table may hold megabytes.
void dumpJson(const panel::CPanelTable& table, const QString& result,
              const QStringList& questions) {
    // This also runs after a failed read: result then carries the reason, and the other members
    // show what the table holds at that point. A new member has to go in at its sorted place, not
    // at the end.
    JsonOut j(stdout);
    j.beginObject();
    j.key("bitmap").cp932String(table.BitmapName);
    j.key("buttonHeight").number(table.ButtonHeight);
    j.key("buttonWidth").number(table.ButtonWidth);
    j.key("carried").cp932String(table.OtherRemoconData);
    arrayOf(j, "cells", table.Buttons, [&](const auto& b) {
        j.beginObject();
        // The view is built from pointer and size, so the length alone bounds the code and no
        // terminating zero is needed.
        j.key("code").cp932String(std::string_view(b.Code.data(), b.Code.size()));
        j.key("codeCount").number(b.CodeCount);
        j.key("index").number(b.Index);
        j.key("memo").cp932String(b.Memo);
        j.key("sendPort").number(b.SendPort);
        arrayOf(j, "texts", b.Texts, [&](const auto& t) { j.cp932String(t); });
        j.endObject();
    });
    j.key("columns").number(table.Columns);
    arrayOf(j, "questions", questions, [&](const QString& q) { j.string(q); });
    j.key("result").string(result);
    j.key("rows").number(table.Rows);
    j.endObject();
}

// Reads a table file answering every question with yes or no; the questions asked are
// printed, each after prefix. The read's result text (empty when it was read).
QString readAnswering(panel::CPanelTable& table, const QString& path, bool yes,
                      const QString& prefix) {
    // The handler is set up before the read and outlives it, because the questions are collected
    // while ReadTable runs. They are printed before the result is looked at, so they appear for a
    // failed read too.
    AnsweringHandler answers(yes);
    const QString result = table.ReadTable(folders::toPath(path));
    for (const QString& q : answers.questions()) {
        out(prefix + q);
    }
    return result;
}

// Every check comes before the write, so OUT is touched only once the table has been read, is
// within the limit for external programs and has been turned into text.
int normalize(QStringList args, bool yes) {
    QString output;
    bool found = false;
    // Taking -o and its value out first leaves FILE as the one word: "a.tbl -o b.tbl" becomes
    // "a.tbl". A second file or a stray option makes the size or the dash test fail.
    if (!takeOption(args, QStringLiteral("-o"), output, found) || !found || output.isEmpty() ||
        args.size() != 1 || args.first().startsWith(QLatin1String("-"))) {
        err(QString::fromUtf8(TableUsage));
        return ExitUsage;
    }
    panel::CPanelTable table;
    const QString result = readAnswering(table, args.first(), yes, QString());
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
    // Two failures share this message. Without a text the write is not tried and reason stays
    // empty, so only the first line appears; a failed write can add its reason on standard error.
    if (!text || !panel::writeFileAtomically(output, *text, &reason)) {
        out(QStringLiteral(u"テーブルファイル「%1」を書き込めませんでした。").arg(output));
        if (!reason.isEmpty()) {
            err(reason);
        }
        return ExitFailed;
    }
    return ExitOk;
}

int printTableText(const QStringList& args, bool yes) {
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err(QString::fromUtf8(TableUsage));
        return ExitUsage;
    }
    panel::CPanelTable table;
    const QString result = readAnswering(table, args.first(), yes, QStringLiteral(u"確かめ: "));
    if (!result.isEmpty()) {
        // The failure is printed as the file's content and the status stays 0, because git treats
        // a failing textconv command as an error and would stop the diff.
        out(QStringLiteral(u"読めません: ") + result);
        return ExitOk;
    }
    for (const QString& line : panel::tableTextLines(table)) {
        out(line);
    }
    return ExitOk;
}

// null for nothing, else an object of the fields that write() writes.
template <typename T, typename Write>
void optionalObject(JsonOut& j, const std::optional<T>& value, Write write) {
    // Writes exactly one value in either case, so it can follow a key directly. The callback
    // supplies members only; the braces belong to this function.
    if (!value) {
        j.null();
        return;
    }
    j.beginObject();
    write(*value);
    j.endObject();
}

// The pair holds the old value first and the new one second. They are written the other way round
// because "after" sorts before "before".
void pairJson(JsonOut& j, const char* name, const std::optional<std::pair<QString, QString>>& p) {
    j.key(name);
    optionalObject(j, p, [&](const std::pair<QString, QString>& v) {
        j.key("after").string(v.second);
        j.key("before").string(v.first);
    });
}

void codeJson(JsonOut& j, const std::optional<panel::LearnedCode>& c) {
    optionalObject(j, c, [&](const panel::LearnedCode& v) {
        j.key("code").string(v.code);
        j.key("memo").string(v.memo);
    });
}

// Takes the differences as diffTables found them and compares nothing itself. Keys are sorted at
// each level, so "bitmap" opens the object and "size" closes it.
void diffJson(const panel::TableDiff& d) {
    JsonOut j(stdout);
    j.beginObject();
    pairJson(j, "bitmap", d.bitmap);
    pairJson(j, "carried", d.carried);
    arrayOf(j, "cells", d.cells, [&](const auto& c) {
        j.beginObject();
        j.key("after").string(c.after);
        j.key("afterShort").string(c.afterShort);
        j.key("before").string(c.before);
        j.key("beforeShort").string(c.beforeShort);
        j.key("cell").number(c.cell);
        j.endObject();
    });
    arrayOf(j, "codes", d.codes, [&](const auto& c) {
        j.beginObject();
        // The key is written on its own because codeJson then supplies the value: an object when
        // that side has a code, null when it has none.
        j.key("after");
        codeJson(j, c.after);
        j.key("before");
        codeJson(j, c.before);
        j.key("cell").number(c.cell);
        j.key("change").string(c.change);
        j.key("slot").number(c.slot);
        j.endObject();
    });
    // An empty array and null differ: the first says the bitmaps were compared and no cell
    // differs, the second that they were not compared, with pixelsNote to explain.
    if (d.pixels) {
        arrayOf(j, "pixels", *d.pixels, [&](int cell) { j.number(cell); });
    } else {
        j.key("pixels").null();
    }
    j.key("pixelsNote").string(d.pixelsNote);
    pairJson(j, "size", d.size);
    j.endObject();
}

// Prints only what changed, so two equal tables give no lines, except for the note when the pixels
// could not be compared.
void diffText(const panel::TableDiff& d) {
    const auto pairLine = [](const QString& what, const auto& p) {
        if (p) {
            out(QStringLiteral(u"%1: %2 → %3").arg(what, p->first, p->second));
        }
    };
    pairLine(QStringLiteral(u"グリッド"), d.size);
    pairLine(QStringLiteral(u"ビットマップ"), d.bitmap);
    // Only the fact of the change is printed here; the carried lines themselves, before and after,
    // are found in the JSON form.
    if (d.carried) {
        out(QStringLiteral(u"引き継ぐ行が変わりました"));
    }
    for (const auto& c : d.cells) {
        // The number goes in first and both texts together in one call, so a "%2" or "%3" within a
        // command's text is not filled in by mistake.
        out(QStringLiteral(u"セル%1: %2 → %3").arg(c.cell).arg(c.before, c.after));
    }
    const auto codeText = [](const panel::LearnedCode& c) {
        return QStringLiteral(u"メモ「%1」 %2").arg(c.memo, c.code);
    };
    for (const auto& c : d.codes) {
        const QString what = c.change == QLatin1String("added")     ? QStringLiteral(u"追加")
                             : c.change == QLatin1String("removed") ? QStringLiteral(u"削除")
                                                                    : QStringLiteral(u"変更");
        QString detail;
        // With a code on both sides only the parts that differ are named: a new memo over the same
        // code gives "メモ「a」→「b」" and leaves out the long code text.
        if (c.before && c.after) {
            QStringList parts;
            if (c.before->memo != c.after->memo) {
                parts << QStringLiteral(u"メモ「%1」→「%2」").arg(c.before->memo, c.after->memo);
            }
            if (c.before->code != c.after->code) {
                parts << QStringLiteral(u"コード %1 → %2").arg(c.before->code, c.after->code);
            }
            detail = parts.join(QStringLiteral(u"、"));
        } else {
            // At least one side must be present here, since before is used without a test once
            // after is missing. An added code shows its new text, a removed one its old text.
            detail = codeText(c.after ? *c.after : *c.before);
        }
        out(QStringLiteral(u"セル%1 学習コード%2: %3 %4")
                .arg(c.cell)
                .arg(c.slot)
                .arg(what, detail));
    }
    if (d.pixels && !d.pixels->empty()) {
        QStringList cells;
        for (const int cell : *d.pixels) {
            cells << QString::number(cell);
        }
        out(QStringLiteral(u"絵が違うセル: %1").arg(cells.join(QStringLiteral(", "))));
    } else if (!d.pixels) {
        out(QStringLiteral(u"絵: ") + d.pixelsNote);
    }
}

int printTableDiff(QStringList args, bool yes) {
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (args.size() != 2 || args.at(0).startsWith(QLatin1String("--")) ||
        args.at(1).startsWith(QLatin1String("--"))) {
        err(QString::fromUtf8(TableUsage));
        return ExitUsage;
    }
    // One handler covers both reads. The questions it collects are not printed, which keeps the
    // output to the differences, or to one JSON object with --json.
    AnsweringHandler answers(yes);
    panel::CPanelTable tables[2];
    QImage pictures[2];
    for (int i = 0; i < 2; ++i) {
        const QString result = tables[i].ReadTable(folders::toPath(args.at(i)));
        // The first table that cannot be read ends the command before anything is compared. It
        // gives 2 rather than 1, because 1 means that the tables differ.
        if (!result.isEmpty()) {
            err(QStringLiteral("%1: %2").arg(args.at(i), result));
            return ExitUsage;
        }
        // A picture is not checked here; both go to diffTables as they are, and its pixels member
        // tells whether a comparison came about.
        pictures[i] = panel::readBmpFile(folders::fromPath(tables[i].GetBitmapPath()));
    }
    const panel::TableDiff d = panel::diffTables(tables[0], tables[1], pictures[0], pictures[1]);
    if (json) {
        diffJson(d);
    } else {
        diffText(d);
    }
    return d.same() ? ExitOk : ExitFailed;
}

} // namespace

int tableCommand(QStringList args) {
    if (const auto exit = usageRequested(args, TableUsage)) {
        return *exit;
    }
    const QString sub = args.takeFirst();
    // This default passes the test below when the option is absent, and is what dump, check and
    // normalize use. It cannot show whether "no" was really typed, so text and diff look at found
    // as well: no option means yes for them, an explicit "--answer no" means no.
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
        // The handler stays in place for both the read and CheckBitmap, so the questions of either
        // step end up in the same list.
        AnsweringHandler answers(answer == QLatin1String("yes"));
        panel::CPanelTable table;
        QString result = table.ReadTable(folders::toPath(args.first()));
        // The bitmap is checked only for a table that was read; otherwise the read's own text
        // stays as the result and decides the exit status.
        if (sub == QLatin1String("check") && result.isEmpty()) {
            result = table.CheckBitmap();
        }
        if (sub == QLatin1String("dump")) {
            // The questions go inside the object as a member, not on lines of their own, so that
            // the output stays one JSON document.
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
    // The views read the whole file: every question is answered yes unless told otherwise.
    const bool viewYes = !found || answer == QLatin1String("yes");
    if (sub == QLatin1String("text")) {
        return printTableText(args, viewYes);
    }
    if (sub == QLatin1String("diff")) {
        return printTableDiff(args, viewYes);
    }
    return unknownCommand(QStringLiteral("table command"), sub, TableUsage);
}

} // namespace kiki::cli
