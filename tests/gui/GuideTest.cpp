// The user's guide: where the program finds it for each way it is installed, and F1 in the
// main window handing that file to the system's browser, or telling the user it is missing.
#include "Guide.h"
#include "GuiTestSupport.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OptionModule.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <QtTest>
#include <memory>

// Stands in for the system's browser: records the addresses it is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// Each test builds a small made-up installation under root, points the program at a folder in it,
// and looks at what reached browser or messages. Nothing is really opened or shown to a user.
class GuideTest : public QObject {
    Q_OBJECT

private:
    kiki::test::TestHome home;
    kiki::test::ModalWatchdog watchdog;
    std::unique_ptr<kiki::ScriptedMessageBox> messages;
    // Replaced before every test and every data row, so a guide made for one row can't be found by
    // the next.
    std::unique_ptr<QTemporaryDir> root;
    UrlRecorder browser;

    // Makes root/relative (its folders too) as a guide file, or a folder when asked.
    void make(const QString& relative, bool folder = false) {
        const QString path = root->filePath(relative);
        // QFile creates the file but not its folders, so the parent path is made first. For a
        // folder, the whole path is made.
        QVERIFY(QDir().mkpath(folder ? path : QFileInfo(path).path()));
        if (!folder) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html></html>");
        }
    }

    // The main window, shown and active, with the program taken to run from programDir.
    std::unique_ptr<TMainPanelFm> mainWindow(const QString& programDir) {
        // The folder is process-wide state that outlives the window; cleanup() puts it back with
        // an empty folder and true.
        kiki::setGuideProgramDir(programDir, false);
        auto form = std::make_unique<TMainPanelFm>();
        form->show();
        form->activateWindow();
        // QVERIFY can't be used here because it expands to a plain return, which doesn't fit a
        // function with a result. Callers get null instead and must check it before touching the
        // window.
        if (!QTest::qWaitForWindowActive(form.get())) {
            return nullptr;
        }
        return form;
    }

private slots:
    void init() {
        home.reset();
        root = std::make_unique<QTemporaryDir>();
        messages = std::make_unique<kiki::ScriptedMessageBox>();
        browser.opened.clear();
        // Qt calls the slot by its name, so "open" has to stay a slot taking one QUrl. Only the
        // file scheme is redirected. The handler is registered globally and browser isn't owned by
        // it, which is why cleanup() unregisters it.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    }

    void cleanup() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        kiki::setGuideProgramDir(QString(), true);
        messages.reset();
    }

    // All paths are relative to root. An empty expected path means that no guide may be found.
    void findsTheInstalledGuide_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<bool>("withBuildTree");
        QTest::addColumn<QString>("expected");

        const QString name = QString::fromLatin1(kiki::GuideFileName);
        const QString beside = QStringLiteral("app/") + name;
        const QString doc = QStringLiteral("usr/share/doc/kikipanel/") + name;
        const QString data = QStringLiteral("usr/share/kikipanel/") + name;
        const QString build = QStringLiteral("build/") + name;
        QTest::newRow("Windows folder: beside the program")
            << QStringList{beside} << QStringList{} << "app" << false << beside;
        QTest::newRow("Linux package: share/kikipanel")
            << QStringList{data} << QStringList{"usr/bin"} << "usr/bin" << false << data;
        QTest::newRow("Linux: share/doc/kikipanel")
            << QStringList{doc} << QStringList{"usr/bin"} << "usr/bin" << false << doc;
        // Both copies exist here, so the row fixes the order of the search and not just the places
        // searched.
        QTest::newRow("share/kikipanel before share/doc")
            << QStringList{doc, data} << QStringList{"usr/bin"} << "usr/bin" << false << data;
        QTest::newRow("an installed guide before the build tree's")
            << QStringList{data, build} << QStringList{"usr/bin"} << "usr/bin" << true << data;
        QTest::newRow("the build tree's when none is installed")
            << QStringList{build} << QStringList{"usr/bin"} << "usr/bin" << true << build;
        QTest::newRow("the build tree's copy is not used when left out")
            << QStringList{build} << QStringList{"usr/bin"} << "usr/bin" << false << QString();
        // The folder sits beside the program, where the first row finds a real guide. The search
        // has to pass over it and go on to the file in share/kikipanel, so testing for mere
        // existence would fail this row.
        QTest::newRow("a folder of the guide's name is no guide")
            << QStringList{data} << QStringList{"usr/bin", "usr/bin/" + name} << "usr/bin" << false
            << data;
        QTest::newRow("nothing installed")
            << QStringList{} << QStringList{"usr/bin"} << "usr/bin" << false << QString();
    }

    void findsTheInstalledGuide() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QString, programDir);
        QFETCH(bool, withBuildTree);
        QFETCH(QString, expected);
        // In the Linux rows no file lies in usr/bin, so it must be made on its own. Without it, a
        // path going through usr/bin/.. would not resolve on Linux.
        for (const QString& f : folders) {
            make(f, true);
        }
        for (const QString& f : files) {
            make(f);
        }
        // An empty path is how the search is told to leave the build tree out, even when a guide
        // exists there.
        const QString buildTree =
            withBuildTree ? root->filePath(QStringLiteral("build/") + kiki::GuideFileName)
                          : QString();
        const QString found = kiki::findGuide(root->filePath(programDir), buildTree);
        // Cleaning both sides makes usr/bin/../share equal to usr/share, so only the place
        // matters, not its spelling. The empty case is kept apart because filePath() of an empty
        // name gives the root folder, not an empty string.
        QCOMPARE(QDir::cleanPath(found),
                 expected.isEmpty() ? QString() : QDir::cleanPath(root->filePath(expected)));
    }

    // F1 asks the system to open the installed guide, wherever the focus is in the window.
    void f1OpensTheInstalledGuide() {
        make(QStringLiteral("usr/bin"), true);
        make(QStringLiteral("usr/share/kikipanel/") + kiki::GuideFileName);
        // Declared before the window so that it is destroyed after it.
        TOptionMdl options;
        const auto form = mainWindow(root->filePath(QStringLiteral("usr/bin")));
        QVERIFY(form);
        const QUrl expected = QUrl::fromLocalFile(
            root->filePath(QStringLiteral("usr/share/kikipanel/") + kiki::GuideFileName));

        // Through the window system, as a key press arrives: the shortcut map sees it first.
        QTest::keyClick(form->windowHandle(), Qt::Key_F1);
        QCOMPARE(browser.opened, QList<QUrl>{expected});

        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("FileName"));
        QVERIFY(edit);
        // A focused line edit gets key presses of its own, so this checks that F1 still works from
        // there. The recorder keeps adding to its list, hence the same address twice below.
        edit->setFocus();
        QTest::keyClick(form->windowHandle(), Qt::Key_F1);
        QCOMPARE(browser.opened, (QList<QUrl>{expected, expected}));
        QVERIFY(messages->shown().empty());
    }

    // Without a guide, F1 says so and opens nothing.
    void f1WithoutAGuideTellsTheUser() {
        // The program's folder exists but root holds no guide at all, so the search comes back
        // empty.
        make(QStringLiteral("usr/bin"), true);
        TOptionMdl options;
        const auto form = mainWindow(root->filePath(QStringLiteral("usr/bin")));
        QVERIFY(form);
        QTest::keyClick(form->windowHandle(), Qt::Key_F1);
        QVERIFY(browser.opened.isEmpty());
        // One key press must give exactly one box; the check also guards front() below, which
        // needs a non-empty list.
        QCOMPARE(messages->shown().size(), size_t(1));
        const auto& shown = messages->shown().front();
        QCOMPARE(shown.kind, kiki::MessageBox::Kind::Warning);
        QCOMPARE(shown.caption, QStringLiteral(u"警告"));
        QCOMPARE(shown.text,
                 QStringLiteral(u"使い方のファイル（kikipanel-guide.html）が見つかりません。"
                                u"kikipanel をインストールし直してください。"));
    }
};

KIKI_GUI_TEST_MAIN(GuideTest)
#include "GuideTest.moc"
