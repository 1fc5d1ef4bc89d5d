// kikipanel-cli: the panel and device core without windows, for scripts and checks.
#include "CliSupport.h"

#include <QCoreApplication>

namespace kiki::cli {
int tableCommand(QStringList args);
}

namespace {

const char* const Usage = R"(Usage: kikipanel-cli COMMAND ...

Table files:
  table dump FILE [--answer yes|no]
      Read FILE as the program does and print it as one JSON object.
  table check FILE [--answer yes|no]
      Read FILE and check its bitmap as the program does before opening a panel;
      print each question asked, then the result text.
  table normalize FILE -o OUT [--answer yes|no]
      Read FILE and write the table file the program would save for it to OUT.

--answer answers every question asked (default: no).
Exit status: 0 when the result text is empty, 1 when it is not, 2 for wrong usage.
Run "kikipanel-cli COMMAND --help" for the details of one command.)";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        kiki::cli::out(QString::fromUtf8(Usage));
        return args.isEmpty() ? kiki::cli::ExitUsage : kiki::cli::ExitOk;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("table")) {
        return kiki::cli::tableCommand(args);
    }
    kiki::cli::err(QStringLiteral("unknown command: %1").arg(command));
    kiki::cli::err(QString::fromUtf8(Usage));
    return kiki::cli::ExitUsage;
}
