#pragma once
// Shared pieces of kikipanel-cli: argument access, output and the answering handler.
#include "MessageBox.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace kiki::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

void out(const QString& text); // a line on stdout, UTF-8
void err(const QString& text); // a line on stderr, UTF-8

// Answers every question with a fixed answer and keeps the texts of what was shown.
class AnsweringHandler : public MessageBox::Handler {
public:
    explicit AnsweringHandler(bool yes);
    ~AnsweringHandler() override;
    AnsweringHandler(const AnsweringHandler&) = delete;
    AnsweringHandler& operator=(const AnsweringHandler&) = delete;

    MessageBox::Answer show(QWidget*, MessageBox::Kind kind, const QString& caption,
                            const QString& text) override;
    const QStringList& questions() const { return questions_; }
    const QStringList& messages() const { return messages_; }

private:
    bool yes_;
    QStringList questions_;
    QStringList messages_;
    MessageBox::Handler* previous_;
};

// Usage asked for ("--help" or "-h" anywhere: exit 0) or missing (no arguments: wrong
// usage): prints usage and gives the exit status. Otherwise nothing.
std::optional<int> usageRequested(const QStringList& args, const char* usage);

// Reports an unknown command word with the usage; gives the wrong-usage exit status.
int unknownCommand(const QString& what, const QString& word, const char* usage);

// Takes "--name value" out of args; returns false on a missing value.
bool takeOption(QStringList& args, const QString& name, QString& value, bool& found);

} // namespace kiki::cli
