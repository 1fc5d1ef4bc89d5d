// kikipanel-cli site export: the panels of a folder as one web page.
#include "AtomicWrite.h"
#include "CliSupport.h"
#include "Folders.h"
#include "SiteExport.h"

namespace kiki::cli {
namespace {

// Writes the panels of one folder as a single HTML file. siteCommand checks the words, has the
// whole page built in memory and only then writes it, so a folder that cannot be read leaves OUT
// untouched.
const char* const SiteUsage = R"(Usage:
  kikipanel-cli site export [FOLDER] -o OUT

export writes the panels of FOLDER (by default the work folder) as one
       self-contained HTML file, OUT: an index of every panel (thumbnail,
       identifier, cell count, lint problems) and each panel at its size, every
       cell a link or focusable area titled with its command; a panel switch
       goes to the target panel, 閉じる back to the index, a switch to a panel
       that is not there is marked. Pictures are embedded; the page holds no
       script, loads nothing and sends nothing to any device. OUT is replaced
       as a whole or not at all.

Exit status: 0 written, 1 when OUT could not be written, 2 when FOLDER cannot be
read (the reason on standard error) or for wrong usage.)";

} // namespace

int siteCommand(QStringList args) {
    if (const auto exit = usageRequested(args, SiteUsage)) {
        return *exit;
    }
    const QString sub = args.takeFirst();
    if (sub != QLatin1String("export")) {
        return unknownCommand(QStringLiteral("site command"), sub, SiteUsage);
    }
    QString output;
    bool found = false;
    // takeOption comes first because it shortens args: "P -o x.html" leaves just P, and the size
    // test then counts folders only. An OUT that starts with a dash is taken for a misplaced
    // option and refused.
    if (!takeOption(args, QStringLiteral("-o"), output, found) || !found || output.isEmpty() ||
        output.startsWith(QLatin1String("-")) || args.size() > 1 ||
        (!args.isEmpty() && args.first().startsWith(QLatin1String("-")))) {
        err(QString::fromUtf8(SiteUsage));
        return ExitUsage;
    }
    const QString folder = args.isEmpty() ? folders::workFolder() : args.first();
    QString reason;
    const std::optional<QByteArray> html = panel::siteHtml(folder, &reason);
    // No page means FOLDER was at fault, hence status 2; a failed write below gives 1, so a script
    // can tell the two apart.
    if (!html) {
        err(reason);
        return ExitUsage;
    }
    if (!panel::writeFileAtomically(output, *html, &reason)) {
        err(QStringLiteral(u"「%1」を書き込めませんでした: %2").arg(output, reason));
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace kiki::cli
