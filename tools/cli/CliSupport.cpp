/*
 * Gives command-line programs their text output, usage and option handling, and a scoped message
 * box handler that answers without a window and records what was asked.
 */
#include "CliSupport.h"

#include <cstdio>

namespace kiki::cli {

void out(const QString& text) {
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// No flush here, unlike out(): the C standard never leaves stderr fully buffered.
void err(const QString& text) {
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fputc('\n', stderr);
}

// Handlers nest like a stack: destroy them in reverse order, or a stale one is reinstalled.
AnsweringHandler::AnsweringHandler(bool yes) : yes_(yes), previous_(MessageBox::setHandler(this)) {}

AnsweringHandler::~AnsweringHandler() {
    MessageBox::setHandler(previous_);
}

MessageBox::Answer AnsweringHandler::show(QWidget*, MessageBox::Kind kind, const QString&,
                                          const QString& text) {
    if (kind == MessageBox::Kind::Question) {
        questions_ << text;
        return yes_ ? MessageBox::Answer::Yes : MessageBox::Answer::No;
    }
    messages_ << text;
    return MessageBox::Answer::Ok;
}

// An empty result means carry on; otherwise the caller exits with the returned code.
std::optional<int> usageRequested(const QStringList& args, const char* usage) {
    if (!args.isEmpty() && !args.contains(QLatin1String("--help")) &&
        !args.contains(QLatin1String("-h"))) {
        return std::nullopt;
    }
    out(QString::fromUtf8(usage));
    return args.isEmpty() ? ExitUsage : ExitOk;
}

int unknownCommand(const QString& what, const QString& word, const char* usage) {
    err(QStringLiteral("unknown %1: %2").arg(what, word));
    err(QString::fromUtf8(usage));
    return ExitUsage;
}

// False means the name came last, without a value; args then stays untouched. Taking "-n" from
// {"a", "-n", "5"} sets value to "5" and leaves {"a"}.
bool takeOption(QStringList& args, const QString& name, QString& value, bool& found) {
    found = false;
    const qsizetype i = args.indexOf(name);
    if (i < 0) {
        return true;
    }
    found = true;
    if (i + 1 >= args.size()) {
        return false;
    }
    value = args.at(i + 1);
    args.remove(i, 2);
    return true;
}

} // namespace kiki::cli
