/*
 * Gives window tests a throwaway home, an offscreen process and a timer that closes forgotten
 * modal windows. The environment has to be prepared before QApplication is built, because Qt
 * chooses its platform plugin at that moment. A TestHome needs reset() before its paths are used,
 * since dir_ is null until then. Reading and writing the settings text go to whichever file was
 * set last, even one outside the temporary folder.
 */
#include "GuiTestSupport.h"

#include "Folders.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QThreadPool>
#include <QtTest>

namespace kiki::test {

void prepareEnvironment(const QTemporaryDir& home) {
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Under Wine the font folder comes by another name: Wine keeps QT_* variables from
    // Windows programs.
    if (!qEnvironmentVariableIsEmpty("KIKI_QPA_FONTDIR")) {
        qputenv("QT_QPA_FONTDIR", qgetenv("KIKI_QPA_FONTDIR"));
    }
    qputenv("LC_ALL", "C.UTF-8");
    // Nothing may reach the real user's settings, whatever a test forgets to override.
    qunsetenv("KIKIPANEL_SETTINGS_FILE");
}

void paintOnOneThread() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

QString shownText(const QString& text, Qt::TextFormat format) {
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void TestHome::reset() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir().mkdir(documents()));
    folders::setDocumentsOverride(documents());
    setSettingsFile(dir_->filePath(QStringLiteral("settings.ini")));
}

QString TestHome::documents() const {
    return dir_->filePath(QStringLiteral("Documents"));
}

void TestHome::setSettingsFile(const QString& file) {
    settingsFile_ = file;
    settings::setFileOverride(file);
}

QString TestHome::settingsText() const {
    QFile f(settingsFile_);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

void TestHome::writeSettingsText(const QByteArray& text) const {
    QFile f(settingsFile_);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(text), text.size());
}

ModalWatchdog::ModalWatchdog(int limitMs) : limitMs_(limitMs) {
    constexpr int tick = 50;
    timer_.setInterval(tick);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // Time adds up only while the same window is seen on consecutive ticks; the first sighting
        // counts 0. With a limit of 5000 the window is closed on the 101st tick, after 100 steps
        // of 50 ms.
        openMs_ = modal && modal == modal_ ? openMs_ + tick : 0;
        modal_ = modal;
        check();
    });
    timer_.start();
}

void ModalWatchdog::check() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || openMs_ < limitMs_) {
        return;
    }
    ++strays_;
    // Starting again from zero gives a window that ignores the request another full limit before
    // it is counted a second time.
    openMs_ = 0;
    qWarning("ModalWatchdog: closing a stray modal window '%s'", qPrintable(modal->windowTitle()));
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

} // namespace kiki::test
