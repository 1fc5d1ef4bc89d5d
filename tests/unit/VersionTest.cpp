// --version of both programs: the project's version, on standard output, exit status 0,
// and for the window program without a display (it must answer before it reaches one).
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct VersionCase {
    const char* program;
    QStringList args;
    int exitCode;
    QString out; // "" when only the exit status counts
};

// The window program's environment with no display to reach: started as a window program
// it would fail there, not print its version.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

} // namespace

TEST(Version, BothProgramsPrintTheProjectVersion) {
    const QString version = QStringLiteral(KIKI_EXPECTED_VERSION);
    const VersionCase cases[] = {
        {KIKI_CLI, {"--version"}, 0, "kikipanel-cli " + version + "\n"},
        {KIKI_GUI, {"--version"}, 0, "kikipanel " + version + "\n"},
        // Only alone is it the version option; otherwise the usual wrong usage.
        {KIKI_CLI, {"--version", "table"}, 2, ""},
        {KIKI_CLI, {"table", "--version"}, 2, ""},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf8(c.program).toStdString() + " " +
                     c.args.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(withoutDisplay());
        p.start(QString::fromUtf8(c.program), c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        if (!c.out.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), c.out);
        }
    }
}
