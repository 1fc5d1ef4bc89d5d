#pragma once
// Support for the window tests: a temporary home for each test and a watchdog that closes
// any modal dialog left open, so that no test can hang.
#include "ProgramEnd.h"

#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace kiki::test {

// A temporary documents folder and settings file; reset() (in each test's init) makes a
// fresh pair and points the program at them.
class TestHome {
public:
    void reset();

    QString documents() const;
    QString settingsFile() const { return settingsFile_; }
    // Points the settings store at another file (for a test of a failing store).
    void setSettingsFile(const QString& file);

    // The settings file's text, "" when there is none.
    QString settingsText() const;
    void writeSettingsText(const QByteArray& text) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString settingsFile_;
};

// Closes a modal dialog that stays the active modal window longer than the limit and counts
// it; tests that expect no dialog check strays() == 0. The time counts afresh whenever
// another window becomes the active modal one, so a window that opens dialogs over itself
// (a panel editor through a whole editing session) is not taken for a stray.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int limitMs = 5000);
    int strays() const { return strays_; }
    void clear() { strays_ = 0; }
    // A test that closes its own windows gives them as long as it needs.
    void setLimit(int limitMs) { limitMs_ = limitMs; }

private:
    void check();

    QTimer timer_;
    QPointer<QWidget> modal_;
    int limitMs_;
    int openMs_ = 0;
    int strays_ = 0;
};

// Sets up the process the way every window test runs: offscreen, C locale, HOME in the
// given temporary folder so that nothing reaches the real user's files.
void prepareEnvironment(const QTemporaryDir& home);

// Keeps Qt's raster painting on the GUI thread. Qt hands parts of large fills and image
// draws to its global thread pool and synchronises them inside its own (uninstrumented)
// libraries, which the thread sanitizer would report as races between pooled threads.
void paintOnOneThread();

// What a label or a tooltip of this text shows: the text itself, or, where Qt takes it for
// rich text (the format says so, or Qt::AutoText finds that it looks like HTML), the text of
// the document Qt makes of it.
QString shownText(const QString& text, Qt::TextFormat format = Qt::AutoText);

} // namespace kiki::test

// A test executable's main: QApplication, environment, the test object, QTest::qExec; the
// process then ends as the program does.
#define KIKI_GUI_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv) {                                                              \
        int rc = 0;                                                                                \
        {                                                                                          \
            QTemporaryDir home;                                                                    \
            kiki::test::prepareEnvironment(home);                                                  \
            QApplication app(argc, argv);                                                          \
            QLocale::setDefault(QLocale::c());                                                     \
            kiki::test::paintOnOneThread();                                                        \
            TestClass tc;                                                                          \
            rc = QTest::qExec(&tc, argc, argv);                                                    \
        }                                                                                          \
        return kiki::endProgram(rc);                                                               \
    }
