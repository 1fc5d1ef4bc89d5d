#pragma once
// Runs kikipanel-cli as the separate program that scripts call.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace kiki::test {

struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

inline CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KIKI_CLI), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace kiki::test
