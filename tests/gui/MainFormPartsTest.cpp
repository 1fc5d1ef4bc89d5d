// The main window's parts, each on its own, outside the main window: the tab 新規作成
// (checks, the files it writes, its signal), the tab 既存ファイル (list, preview, marks,
// open) and the group 設定 (store, lock, key filter).
#include "Keyboard.h"
#include "MessageBox.h"
#include "NewPanelPage.h"
#include "OptionModule.h"
#include "PanelListPage.h"
#include "PanelMarks.h"
#include "PanelTestSupport.h"
#include "PicturePreview.h"
#include "PortSettingsGroup.h"
#include "TableFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using kiki::MessageBox;
using namespace kiki::test;

// Exercises NewPanelPage, PanelListPage and PortSettingsGroup one at a time, each without the main
// window around it. init gives every test a reset home, a work folder, a message box scripted to
// answer Yes and a new option module. The tests then act on child widgets found by object name and
// judge the outcome by signals, files, recorded messages and the values in OptionMdl. cleanup
// takes these objects down again and clears the SHIFT override.
class MainFormPartsTest : public QObject {
    Q_OBJECT

private:
    TestHome home;
    ModalWatchdog watchdog;
    std::unique_ptr<kiki::ScriptedMessageBox> messages;
    std::unique_ptr<TOptionMdl> options;

    template <typename T> static T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c) {
            // Stops the program at once, so the tests can use the returned pointer unchecked.
            qFatal("no child %s", name);
        }
        return c;
    }

private slots:
    void init() {
        home.reset();
        watchdog.clear();
        // The question asked before a panel is created gets Yes from here, so no real box waits
        // for the user.
        messages = std::make_unique<kiki::ScriptedMessageBox>(MessageBox::Answer::Yes);
        options = std::make_unique<TOptionMdl>();
        QDir().mkpath(workFolder());
    }
    void cleanup() {
        // The option module goes before the message box, the reverse of the order in init.
        options.reset();
        messages.reset();
        // The settings test leaves SHIFT overridden as held down; without this reset the next test
        // would inherit it.
        kiki::keyboard::setShiftOverride(std::nullopt);
        // This comes last because a failing QCOMPARE returns at once and would skip any clearing
        // up placed after it.
        QCOMPARE(watchdog.strays(), 0);
    }

    // The identifier proposes the bitmap name on leaving its edit; 作成 writes both files,
    // says so by its signal, then empties the entries. A refused entry writes nothing.
    void newPanelPageCreatesAPanelOnItsOwn() {
        kiki::app::NewPanelPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The spy has to exist before the click, since it records only signals sent after it was
        // made.
        QSignalSpy created(&page, &kiki::app::NewPanelPage::created);
        auto* id = child<QLineEdit>(&page, "FileName");
        id->setFocus();
        typeText(id, QStringLiteral("B"));
        child<QLineEdit>(&page, "YokoSuu")->setFocus(); // leaves the identifier
        QCOMPARE(child<QLineEdit>(&page, "BmpFileName")->text(), QStringLiteral(u"機器操作B.bmp"));
        QVERIFY(child<QLabel>(&page, "CanChange")->isVisible());

        typeInto(&page, "YokoSuu", QStringLiteral("3"));
        typeInto(&page, "TateSuu", QStringLiteral("2"));
        // A width of 0 is the one bad entry. The refusal must leave no signal and no file behind.
        typeInto(&page, "ButtonWidth", QStringLiteral("0"));
        typeInto(&page, "ButtonHeight", QStringLiteral("30"));
        clickButton(&page, "OK_Button");
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"ボタンサイズが不正です")});
        QCOMPARE(created.count(), 0);
        QVERIFY(QDir(workFolder()).entryList(QDir::Files).isEmpty());

        // Emptying the record lets the next comparison expect the question alone, without the
        // earlier refusal.
        messages->clear();
        // Only the width is typed again, so this also shows that a refusal keeps the other
        // entries.
        typeInto(&page, "ButtonWidth", QStringLiteral("40"));
        clickButton(&page, "OK_Button");
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"これで作成しても良いですか?")});
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.front().front().value<char>(), 'B');
        // The 24 bytes are 13 for the name (four kanji of two bytes each, then B.bmp), 2 for the
        // line end and 9 for "40,30,3,2". The numbers stand for width, height, columns and rows.
        QCOMPARE(readFileBytes(workFile(QStringLiteral(u"機器操作B.tbl"))).left(24),
                 QByteArray(kiki::test::sj("機器操作B.bmp").c_str()) + "\r\n40,30,3,2");
        QCOMPARE(readFileBytes(workFile(QStringLiteral(u"機器操作B.bmp"))), gridBmp(3, 2, 40, 30));
        QVERIFY(id->text().isEmpty());
        QVERIFY(child<QLineEdit>(&page, "BmpFileName")->text().isEmpty());
        QVERIFY(!child<QLabel>(&page, "CanChange")->isVisible());
    }

    // The list shows the work folder's panels, previews the selected one, marks the one with
    // a problem and asks for the selected panel on Enter.
    void panelListPageListsPreviewsMarksAndOpens() {
        writeWorkFile(QStringLiteral(u"機器操作A.tbl"), kiki::test::tableNaming("a.bmp"));
        writeWorkFile(QStringLiteral("a.bmp"), gridBmp(3, 2, 40, 30));
        // This table names a bitmap that is never written, which gives exactly one panel a problem
        // to be marked.
        writeWorkFile(QStringLiteral(u"機器操作C.tbl"), kiki::test::tableNaming("missing.bmp"));
        writeWorkFile(QStringLiteral("notes.txt"), "not a panel");

        kiki::app::PanelListPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy open(&page, &kiki::app::PanelListPage::openRequested);
        // The folder is read here, after the files are in place. The count of 2 below shows that
        // notes.txt is passed over.
        page.refresh();
        auto* list = child<QListWidget>(&page, "FileListBox");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral(u"機器操作A.tbl"));
        QCOMPARE(list->item(1)->text(), QStringLiteral(u"機器操作C.tbl"));
        // The mark may arrive after refresh has returned, so the test polls for it before it looks
        // at which code was set.
        QTRY_VERIFY(!list->item(1)->data(kiki::app::ProblemCodesRole).toStringList().isEmpty());
        QVERIFY(list->item(1)
                    ->data(kiki::app::ProblemCodesRole)
                    .toStringList()
                    .contains(QStringLiteral("bitmap-missing")));

        page.select(QStringLiteral(u"機器操作A.tbl"));
        list->item(0)->setSelected(true);
        // Three columns of 40 and two rows of 30 make a picture of 120 by 60.
        QCOMPARE(child<kiki::app::PicturePreview>(&page, "Preview")->picture().size(),
                 QSize(120, 60));

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.front().front().value<char>(), 'A');
        clickButton(&page, "OpenButton");
        // The spy's count runs on: one signal from Enter and one from the button.
        QCOMPARE(open.count(), 2);
        QVERIFY(messages->shown().empty());
    }

    // The group reads the store, stays locked without SHIFT, takes one digit (full-width
    // too) into the option module and writes the store back.
    void portSettingsGroupLoadsLocksFiltersAndSaves() {
        // The file has to be written before LoadSettings is called. The two ports differ, so a
        // mix-up between the edits would show.
        home.writeSettingsText("[Env]\nRelayPort=4\nRemoconPort=7\n");
        QWidget window;
        auto* group = new kiki::app::PortSettingsGroup(&window);
        // The lock button is a child of the window and not of the group, so it can still be
        // clicked while the group is disabled.
        auto* lock = new QPushButton(QStringLiteral(u"設定変更\u3000SHIFTを押しながら"), &window);
        lock->move(0, 100);
        group->setLockButton(lock);
        group->setEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        group->LoadSettings();
        auto* relay = child<QLineEdit>(group, "RelayPortEd");
        auto* remocon = child<QLineEdit>(group, "RemoconPortEd");
        QCOMPARE(relay->text(), QStringLiteral("4"));
        QCOMPARE(remocon->text(), QStringLiteral("7"));
        QCOMPARE(OptionMdl->RelayPort, 4);

        // The override takes the place of the real keyboard, so the result does not depend on
        // which keys are held down during the run.
        kiki::keyboard::setShiftOverride(false);
        QTest::mouseClick(lock, Qt::LeftButton);
        QVERIFY(!group->isEnabled());
        kiki::keyboard::setShiftOverride(true);
        QTest::mouseClick(lock, Qt::LeftButton);
        QVERIFY(group->isEnabled());
        QCOMPARE(lock->text(), QStringLiteral(u"設定ロック"));

        QTest::keyClicks(relay, QStringLiteral("x"));
        // A character that is not a digit must leave the old value standing.
        QCOMPARE(relay->text(), QStringLiteral("4"));
        // The full-width digit is sent as the text of a key event, because keyClicks turns its
        // characters into ordinary Latin key presses. The new digit replaces the 4 and is stored
        // as the plain "5".
        QTest::sendKeyEvent(QTest::Click, relay, Qt::Key_unknown, QStringLiteral(u"５"),
                            Qt::NoModifier);
        QCOMPARE(relay->text(), QStringLiteral("5"));
        // The option module has the new value straight after the key, before SaveSettings is
        // called.
        QCOMPARE(OptionMdl->RelayPort, 5);
        QTest::keyClicks(remocon, QStringLiteral("2"));
        QCOMPARE(OptionMdl->RemoconPort, 2);

        QTest::mouseClick(lock, Qt::LeftButton);
        QVERIFY(!group->isEnabled());
        // Saving takes place with the group locked again, so the lock must not keep the values
        // from being written.
        group->SaveSettings();
        // A separate QSettings object reads the file, so the check covers what was really stored
        // and not what the group still holds.
        QSettings stored(home.settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("Env/RelayPort")).toString(), QStringLiteral("5"));
        QCOMPARE(stored.value(QStringLiteral("Env/RemoconPort")).toString(), QStringLiteral("2"));
        QVERIFY(messages->shown().empty());
    }
};

KIKI_GUI_TEST_MAIN(MainFormPartsTest)
#include "MainFormPartsTest.moc"
