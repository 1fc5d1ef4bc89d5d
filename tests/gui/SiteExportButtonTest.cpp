// The main window's "Web ページに書き出す": the panels of the work folder as one page beside
// it, handed to the browser; a work folder that cannot be read is told, nothing opened.
#include "GuiTestSupport.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "PanelTestSupport.h"

#include "Folders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QtTest>

namespace {

// Stands in for the system's browser: records the addresses it is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In the order of the requests, so a comparison with a one-element list also rules out a
    // second opening.
    QList<QUrl> opened;
public slots:
    // Called by its name through Qt's meta-object system; it has to stay a slot named "open" that
    // takes one QUrl.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// Presses the export button in the real main window and checks the page written, the address
// passed on and the messages shown. init puts the recorder in place of the browser for file
// addresses, and cleanup removes it again, since that registration holds for the whole process.
// Each test prepares the work folder, calls startUp, and reaches the button through showButton.
class SiteExportButtonTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    UrlRecorder browser;

    // Brings the button's tab to the front first, because a widget on a hidden tab page is not
    // visible and could not be clicked as a user would.
    QPushButton* showButton() {
        auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        tabs->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("TabSheet2")));
        auto* button = form->findChild<QPushButton*>(QStringLiteral("SiteExportButton"));
        return button;
    }

private slots:
    void init() {
        setUpTest();
        // The recorder lives as long as the test object, so addresses from an earlier test must be
        // dropped.
        browser.opened.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    }
    void cleanup() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        tearDownTest();
    }

    void writesThePageAndOpensIt() {
        const QDir example(QStringLiteral(KIKI_TEST_DATA "/panelset/example"));
        for (const QString& name : example.entryList(QDir::Files)) {
            // Copied before startUp, so the panels are already there when the window starts.
            kiki::test::writeWorkFile(name, kiki::test::readFileBytes(example.filePath(name)));
        }
        startUp();
        QPushButton* button = showButton();
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        const QString page = kiki::test::workFile(QStringLiteral(u"ヴァントレルパネル一覧.html"));
        QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
        const QString html = QString::fromUtf8(kiki::test::readFileBytes(page));
        QVERIFY(html.contains(QStringLiteral(u"<title>パネル一覧（4 枚）</title>")));
        QVERIFY(html.contains(QStringLiteral("<section class=\"panel\" id=\"panel-3\"")));
        QVERIFY(messages->shown().empty());
        // The page is no panel: the list stays as it was.
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("UpdateList")),
                          Qt::LeftButton);
        // The list is read again with the page now in the folder; still four entries means the
        // page was not taken for a panel.
        QCOMPARE(form->findChild<QListWidget*>(QStringLiteral("FileListBox"))->count(), 4);
    }

    void aWorkFolderThatIsNoFolderIsTold() {
        startUp();
        // Done after startUp, so the window starts on a good folder and only the export meets the
        // plain file that takes its place.
        QVERIFY(QDir(kiki::test::workFolder()).removeRecursively());
        QFile plain(kiki::test::workFolder());
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QTest::mouseClick(showButton(), Qt::LeftButton);
        QVERIFY(browser.opened.isEmpty());
        QCOMPARE(messages->shown().size(), size_t(1));
        QVERIFY(
            messages->shown().front().text.contains(QStringLiteral(u"フォルダーではありません")));
        // Frees the path again, so no file stands where a folder is expected.
        QVERIFY(QFile::remove(kiki::test::workFolder()));
    }
};

KIKI_GUI_TEST_MAIN(SiteExportButtonTest)
#include "SiteExportButtonTest.moc"
