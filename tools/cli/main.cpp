// kikipanel-cli: the panel and device core without windows, for scripts and checks.
#include "CliSupport.h"
#include "VersionOption.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#endif

namespace kiki::cli {
// Each handler takes the words that follow its own name and returns the exit status of the
// program. The list is passed by value, so a handler may consume it freely.
int tableCommand(QStringList args);
int remoconCommand(QStringList args);
int relayCommand(QStringList args);
int panelsCommand(QStringList args);
int siteCommand(QStringList args);
} // namespace kiki::cli

namespace {

// Printed by main for help and passed on by run for an unknown command, so a new command needs its
// entry here as well as a branch in run. Both --help and an empty command line show this text
// whole.
const char* const Usage = R"(Usage: kikipanel-cli COMMAND ...

Table files:
  table dump FILE [--answer yes|no]
      Read FILE as the program does and print it as one JSON object.
  table check FILE [--answer yes|no]
      Read FILE and check its bitmap as the program does before opening a panel;
      print each question asked, then the result text.
  table normalize FILE -o OUT [--answer yes|no]
      Read FILE and write the table file the program would save for it to OUT.
  table text FILE [--answer yes|no]
      FILE as UTF-8 lines, a line per cell and per learned code (git textconv).
  table diff OLD NEW [--json] [--answer yes|no]
      What changed, cell by cell, bitmaps too; exit 0 same, 1 different, 2 error.

--answer answers every question asked (default: no).
Exit status: 0 when the result text is empty, 1 when it is not, 2 for wrong usage.

The panels of a folder (FOLDER: by default the work folder):
  panels lint [FOLDER] [--json] [--publish DIR | --no-publish]
      Every problem of every panel, compared with the published copies;
      exit 1 when there is one.
  panels map [FOLDER] [--dot]
      The panels and their panel switches as a Graphviz graph.
  site export [FOLDER] -o OUT
      The panels as one self-contained web page: an index, every panel with
      its cells as links; no script, nothing sent to any device.

Devices (--device PATH, or --com N for the device behind COMN in the settings):
  remocon probe (--device PATH | --com N)
      Presence test of the learning remote-control unit.
  remocon learn (--device PATH | --com N)
      Learn one code and print its 480-character code text.
  remocon send --port 0..3 (CODE | --file F) (--device PATH | --com N)
      Send one learned code through an output port of the unit.
  relay send --relay 0..31 --action 0|1|2 (--device PATH | --com N)
      Test one relay of the relay board.

Device commands print the exchange's error text and exit 1 on failure.
Run "kikipanel-cli COMMAND --help" for the details of one command.
"kikipanel-cli --version" prints the version.)";

// Picks the handler by exact, case-sensitive name. The name has already been taken off: for "table
// dump F", command is "table" and args holds "dump" and "F".
int run(const QString& command, const QStringList& args) {
    if (command == QLatin1String("table")) {
        return kiki::cli::tableCommand(args);
    }
    if (command == QLatin1String("remocon")) {
        return kiki::cli::remoconCommand(args);
    }
    if (command == QLatin1String("relay")) {
        return kiki::cli::relayCommand(args);
    }
    if (command == QLatin1String("panels")) {
        return kiki::cli::panelsCommand(args);
    }
    if (command == QLatin1String("site")) {
        return kiki::cli::siteCommand(args);
    }
    return kiki::cli::unknownCommand(QStringLiteral("command"), command, Usage);
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes on every system: no carriage return put before each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    // Qt's argument list is used instead of argv because on Windows it comes from the Unicode
    // command line, so file names outside the local code page survive.
    QStringList args = app.arguments();
    // Drops the program name, which leaves the command, if there is one, at the front.
    args.removeFirst();
    // The empty test must stay first, since first() needs a non-empty list. Only the leading word
    // is examined, so "table --help" still reaches tableCommand.
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        kiki::cli::out(QString::fromUtf8(Usage));
        // The text is the same in both cases, but a call without arguments counts as wrong usage
        // while a request for help succeeds.
        return args.isEmpty() ? kiki::cli::ExitUsage : kiki::cli::ExitOk;
    }
    // With further words after it, "--version" is treated as a command name and ends in
    // unknownCommand.
    if (args.size() == 1 && args.first() == QLatin1String("--version")) {
        kiki::printVersion("kikipanel-cli");
        return kiki::cli::ExitOk;
    }
    const QString command = args.takeFirst();
    // Held back rather than returned at once, because the flush below can still turn the run into
    // a failure.
    const int exit = run(command, args);
    // Output that did not all arrive (a full disk, a closed pipe) is a failed run, whatever
    // the command found.
    errno = 0;
    // fflush reports a failure of the last buffered bytes, ferror one that happened during an
    // earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Saved before the Qt calls below can change errno. It is still 0 when only the earlier
        // error flag was set, and EIO then stands in for the lost cause.
        const int error = errno;
        kiki::cli::err(QStringLiteral(u"標準出力に書き込めません（%1）")
                           .arg(QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO))));
        return kiki::cli::ExitUsage;
    }
    return exit;
}
