// The main window's frame: start-up order, port settings, the port key filter, the
// settings lock and the work folder.
#include "MainForm.h"
#include "Application.h"
#include "GuiTestSupport.h"
#include "Keyboard.h"
#include "MessageBox.h"
#include "OptionModule.h"
#ifdef KIKI_SIM_PATH
#include "SimProcess.h"
#endif

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// Button1 carries this caption while OptionGroup is locked and lockCaption while it is open.
// settingsLock compares the whole text, so the ideographic space, written as an escape to keep it
// visible, counts as part of the caption.
const QString unlockCaption = QStringLiteral(u"設定変更\u3000SHIFTを押しながら");
const QString lockCaption = QStringLiteral(u"設定ロック");

// Types text into a widget one key at a time, as the keyboard would.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // For ASCII letters and digits Qt's key codes equal the upper-case character, so 'a'
        // becomes Qt::Key_A (0x41). The 0x80 test is needed because isLetterOrNumber() also
        // accepts full-width digits and kana, whose code points are not key codes. Those, and
        // characters such as a space, go out as Key_unknown and are known only by their text.
        const auto key = c.unicode() < 0x80 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode())
                                                                    : Qt::Key_unknown;
        // The event goes straight to the given widget whether or not it has the focus, which lets
        // lockedEditsIgnoreKeys aim at disabled edits. The modifier is NoModifier even for a
        // capital letter.
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Drives a real main window through its child widgets and checks three places against each other:
// what the edits show, what the global OptionMdl holds and what the settings file contains. init()
// gives each test a fresh home and message recorder. A test then writes any settings it needs,
// calls startUp(), since stored ports are loaded at the first show, and mostly ends with a close,
// which saves. Port edits start locked, so tests that type call unlock() first.
class MainFormTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the window goes first and the home folder last.
    // That matches the order in cleanup(); keep it when adding a member.
    kiki::test::TestHome home;
    kiki::test::ModalWatchdog watchdog;
    std::unique_ptr<kiki::ScriptedMessageBox> messages;
    std::unique_ptr<TOptionMdl> options;
    std::unique_ptr<TMainPanelFm> form;

    // The start-up order of the program: window, then option module, then show.
    void startUp(bool show = true) {
        // The module is reached through a global pointer. It must be null here, or a module from
        // an earlier test would still be alive and its ports would leak into this one.
        QVERIFY(OptionMdl == nullptr);
        form = std::make_unique<TMainPanelFm>();
        options = std::make_unique<TOptionMdl>();
        // The first show copies the stored ports into the module, so the module has to exist by
        // now. Passing false leaves the window in the state before anything was loaded.
        if (show) {
            form->show();
            // show() only asks for the window. Waiting until it is exposed keeps the clicks and
            // focus checks that follow from running ahead of the window system.
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        }
    }

    template <typename T> T* child(const char* name) {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w) {
            // Callers use the result without a null check, so a misspelt or renamed widget ends
            // the whole run here. QVERIFY would not do: on failure it returns without a value,
            // which a function returning a pointer cannot.
            qFatal("no child %s", name);
        }
        return w;
    }
    // These look the widget up again on each call, so no pointer is kept from a window that has
    // since been destroyed.
    QLineEdit* relayEd() { return child<QLineEdit>("RelayPortEd"); }
    QLineEdit* remoconEd() { return child<QLineEdit>("RemoconPortEd"); }
    QGroupBox* group() { return child<QGroupBox>("OptionGroup"); }
    QPushButton* button1() { return child<QPushButton>("Button1"); }

    // Works only from the locked state: a click on an open group locks it, with or without SHIFT,
    // and the last check would then fail. The override goes back to false so that later clicks in
    // the test count as plain ones.
    void unlock() {
        kiki::keyboard::setShiftOverride(true);
        QTest::mouseClick(button1(), Qt::LeftButton);
        kiki::keyboard::setShiftOverride(false);
        QVERIFY(group()->isEnabled());
    }

    // Reads the settings file itself, apart from the window and the module. A missing key gives an
    // invalid QVariant, which does not match any of the strings the tests expect.
    QVariant stored(const QString& key) {
        QSettings s(home.settingsFile(), QSettings::IniFormat);
        return s.value(key);
    }
    QString workFolder() const {
        return QDir(home.documents()).filePath(QStringLiteral(u"ヴァントレルパネル作業"));
    }

private slots:
    void init() {
        home.reset();
        watchdog.clear();
        // In place before any window is built, because the window's constructor is also checked
        // for staying silent.
        messages = std::make_unique<kiki::ScriptedMessageBox>();
        // A fixed "not pressed" keeps the tests independent of the real keyboard.
        kiki::keyboard::setShiftOverride(false);
    }

    void cleanup() {
        // Teardown reverses startUp(): the window goes before the module it works with, and the
        // message recorder outlasts both. The stray count comes last so that it covers the
        // teardown as well.
        form.reset();
        options.reset();
        messages.reset();
        kiki::keyboard::setShiftOverride(std::nullopt);
        QCOMPARE(watchdog.strays(), 0);
    }

    void firstRunShowsDefaultsAndSavesThemAsText() {
        QVERIFY(!QFile::exists(home.settingsFile()));
        startUp();
        QCOMPARE(relayEd()->text(), QStringLiteral("1"));
        QCOMPARE(remoconEd()->text(), QStringLiteral("3"));
        QCOMPARE(OptionMdl->RelayPort, 1);
        QCOMPARE(OptionMdl->RemoconPort, 3);
        QCOMPARE(OptionMdl->CurrentSendPort, 0);
        QVERIFY(!QFile::exists(home.settingsFile())); // nothing written before the close

        form->close();
        // Qt writes INI files with CR LF on Windows.
        const QStringList lines =
            home.settingsText().remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
        // The ports, and the window's size and place in a group of their own.
        QCOMPARE(lines.mid(0, 3), (QStringList{"[Env]", "RelayPort=1", "RemoconPort=3"}));
        QCOMPARE(lines.mid(3, 1), QStringList{"[Window]"});
        // The position is taken from the live window because the window system may place it
        // anywhere, while 598 by 467 is the fixed first size.
        QCOMPARE(
            stored("Window/MainGeometry").toString(),
            QStringLiteral("%1,%2,598,467").arg(form->geometry().x()).arg(form->geometry().y()));
        QCOMPARE(stored("Env/RelayPort").typeId(), QMetaType::QString);
        QVERIFY(messages->shown().empty());
    }

    void storedSettings_data() {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<int>("relay");
        QTest::addColumn<int>("remocon");
        QTest::addColumn<QString>("relayShown");
        QTest::addColumn<QString>("remoconShown");

        // An empty env still leaves the [Env] header in the file, with no keys under it, so both
        // ports fall back to 1 and 3.
        QTest::newRow("no Env group") << QByteArray() << 1 << 3 << "1"
                                      << "3";
        QTest::newRow("one value missing") << QByteArray("RemoconPort=4\n") << 1 << 4 << "1"
                                           << "4";
        // The one-digit limit belongs to typing. A stored 12 is loaded, shown and saved whole.
        QTest::newRow("two digits kept whole")
            << QByteArray("RelayPort=12\nRemoconPort=12\n") << 12 << 12 << "12"
            << "12";
        QTest::newRow("not a number, empty")
            << QByteArray("RelayPort=x\nRemoconPort=\n") << 1 << 3 << "1"
            << "3";
        QTest::newRow("zero and negative kept")
            << QByteArray("RelayPort=0\nRemoconPort=-4\n") << 0 << -4 << "0"
            << "-4";
        // 3.5 is not cut down to 3 but refused, giving the default 1. 2147483648 is one more than
        // a 32-bit int can hold, so it gives the default 3.
        QTest::newRow("fraction, beyond int")
            << QByteArray("RelayPort=3.5\nRemoconPort=2147483648\n") << 1 << 3 << "1"
            << "3";
        // Only decimal text counts, so 0x5 gives 1. The quotes keep "1, 2" a single string;
        // without them QSettings would split it at the comma into a list.
        QTest::newRow("hexadecimal, list")
            << QByteArray("RelayPort=0x5\nRemoconPort=\"1, 2\"\n") << 1 << 3 << "1"
            << "3";
    }

    // Loaded values are shown and written back at close as they are; other groups of the
    // settings file (the device paths of the COM ports) survive the save.
    void storedSettings() {
        QFETCH(QByteArray, env);
        QFETCH(int, relay);
        QFETCH(int, remocon);
        QFETCH(QString, relayShown);
        QFETCH(QString, remoconShown);

        home.writeSettingsText("[Env]\n" + env + "\n[Ports]\nCOM1=/dev/pts/9\n");
        startUp();
        QCOMPARE(OptionMdl->RelayPort, relay);
        QCOMPARE(OptionMdl->RemoconPort, remocon);
        QCOMPARE(relayEd()->text(), relayShown);
        QCOMPARE(remoconEd()->text(), remoconShown);

        form->close();
        // What is saved is the value in use, not the text that was read: RelayPort=x was replaced
        // by the default, so the file holds 1 after the close.
        QCOMPARE(stored("Env/RelayPort"), QVariant(QString::number(relay)));
        QCOMPARE(stored("Env/RemoconPort"), QVariant(QString::number(remocon)));
        QCOMPARE(stored("Ports/COM1"), QVariant(QStringLiteral("/dev/pts/9")));
    }

    // Read at the first show only; written at the close only, with the typed digit.
    void settingsReadOnceAndWrittenAtClose() {
        home.writeSettingsText("[Env]\nRelayPort=2\nRemoconPort=4\n");
        startUp();
        unlock();
        typeText(relayEd(), QStringLiteral("5"));
        // Changes the file behind the running program. If the second show read it again, the edits
        // would turn to 7 and 8 instead of staying at 5 and 4.
        home.writeSettingsText("[Env]\nRelayPort=7\nRemoconPort=8\n");

        form->hide();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(relayEd()->text(), QStringLiteral("5"));
        QCOMPARE(remoconEd()->text(), QStringLiteral("4"));
        QCOMPARE(OptionMdl->RelayPort, 5);
        // Still the 7 written above: neither typing nor hiding the window saves anything.
        QCOMPARE(stored("Env/RelayPort"), QVariant(QStringLiteral("7")));

        form->close();
        QCOMPARE(stored("Env/RelayPort"), QVariant(QStringLiteral("5")));
        QCOMPARE(stored("Env/RemoconPort"), QVariant(QStringLiteral("4")));

        // A second close writes nothing more.
        home.writeSettingsText("[Env]\nRelayPort=6\n");
        form->close();
        QCOMPARE(stored("Env/RelayPort"), QVariant(QStringLiteral("6")));
    }

    // A window closed before it was ever shown never loaded the settings: it must not
    // overwrite them with the option module's zeros.
    void closeBeforeFirstShowKeepsStoredSettings() {
        home.writeSettingsText("[Env]\nRelayPort=2\nRemoconPort=4\n");
        startUp(false);
        form->close();
        QCOMPARE(stored("Env/RelayPort"), QVariant(QStringLiteral("2")));
        QCOMPARE(stored("Env/RemoconPort"), QVariant(QStringLiteral("4")));
    }

    void exitButtonClosesAndSaves() {
        startUp();
        unlock();
        typeText(remoconEd(), QStringLiteral("9"));
        // Despite its name, CancelButton discards nothing. It closes the window, and the typed 9
        // is saved as with any other close.
        QTest::mouseClick(child<QPushButton>("CancelButton"), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QCOMPARE(stored("Env/RemoconPort"), QVariant(QStringLiteral("9")));
    }

    void failedSaveIsReported() {
        // A settings file whose folder is a plain file cannot be written.
        const QString blocker = QDir(home.documents()).filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Has to come before startUp(), so that loading and saving both meet the unusable path.
        home.setSettingsFile(blocker + QStringLiteral("/settings.ini"));

        startUp();
        form->close();
        // Exactly one box: loading from the missing file passes silently and falls to the save to
        // report. Only the start of its text is fixed.
        QCOMPARE(messages->shown().size(), size_t(1));
        QCOMPARE(messages->shown()[0].kind, kiki::MessageBox::Kind::Warning);
        QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
        QVERIFY(
            messages->shown()[0].text.startsWith(QStringLiteral(u"設定を保存できませんでした")));
    }

    void typing_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("relay");
        QTest::addColumn<int>("remocon");

        // Both start at the defaults 1 and 3.
        QTest::newRow("relay 5") << "RelayPortEd"
                                 << "5"
                                 << "5" << 5 << 3;
        QTest::newRow("remocon 9") << "RemoconPortEd"
                                   << "9"
                                   << "9" << 1 << 9;
        // A typed port is 1 to 9. Zero is refused and the default stays, although a stored zero is
        // accepted when loaded.
        QTest::newRow("zero") << "RelayPortEd"
                              << "0"
                              << "1" << 1 << 3;
        QTest::newRow("letters, space") << "RemoconPortEd"
                                        << "a Z"
                                        << "3" << 1 << 3;
        // Each accepted digit takes the place of the one before: 5 is shown first, then 7, and the
        // port ends as 7 rather than 57.
        QTest::newRow("digit replaces digit") << "RelayPortEd"
                                              << "57"
                                              << "7" << 7 << 3;
        // The 2 is taken, then x and 0 are refused without clearing it, so a refused key leaves
        // the last good digit in both the edit and the module.
        QTest::newRow("rejects after digit") << "RemoconPortEd"
                                             << "2x0"
                                             << "2" << 1 << 2;
        // With Japanese input on, a digit arrives full width; it is the digit it shows.
        QTest::newRow("full-width digit")
            << "RelayPortEd" << QStringLiteral(u"５") << "5" << 5 << 3;
        QTest::newRow("full-width zero, then nine")
            << "RemoconPortEd" << QStringLiteral(u"０９") << "9" << 1 << 9;
        QTest::newRow("full-width sign") << "RelayPortEd" << QStringLiteral(u"＋") << "1" << 1 << 3;
        QTest::newRow("kana") << "RelayPortEd" << QStringLiteral(u"あ") << "1" << 1 << 3;
    }

    void typing() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, relay);
        QFETCH(int, remocon);

        startUp();
        unlock();
        auto* target = child<QLineEdit>(qPrintable(edit));
        typeText(target, typed);
        QCOMPARE(target->text(), shown);
        // Checked without closing the window, since an accepted digit reaches the module at once.
        // The other port is compared too, to show that each edit changes only its own.
        QCOMPARE(OptionMdl->RelayPort, relay);
        QCOMPARE(OptionMdl->RemoconPort, remocon);
    }

    void keysThatTypeNoDigit_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::newRow("ctrl+x") << int(Qt::Key_X) << int(Qt::ControlModifier);
    }

    void keysThatTypeNoDigit() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // A digit that would be valid if typed. Were Ctrl+V let through, the edit would show 7
        // instead of 1.
        QApplication::clipboard()->setText(QStringLiteral("7"));
        startUp();
        unlock();
        QTest::keyClick(relayEd(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(relayEd()->text(), QStringLiteral("1"));
        QCOMPARE(OptionMdl->RelayPort, 1);
        // Return and Escape must not close the window as they could in a dialog.
        QVERIFY(form->isVisible());
    }

    // Delete and a paste from the context menu change only what the edit shows; the last
    // typed digit is what is saved.
    void deleteAndPasteChangeOnlyTheDisplay() {
        startUp();
        unlock();
        typeText(relayEd(), QStringLiteral("6"));
        // Delete removes the character after the cursor, so the cursor first has to go in front of
        // the digit.
        QTest::keyClick(relayEd(), Qt::Key_Home);
        QTest::keyClick(relayEd(), Qt::Key_Delete);
        QCOMPARE(relayEd()->text(), QString());

        QApplication::clipboard()->setText(QStringLiteral("8"));
        // The edit holds one character at most, so the 3 must be selected for the paste to replace
        // it.
        remoconEd()->selectAll();
        remoconEd()->paste(); // what the context menu's Paste runs
        QCOMPARE(remoconEd()->text(), QStringLiteral("8"));

        // The module still has the typed 6 and the loaded 3, and the close saves these rather than
        // the empty edit and the pasted 8.
        QCOMPARE(OptionMdl->RelayPort, 6);
        QCOMPARE(OptionMdl->RemoconPort, 3);
        form->close();
        QCOMPARE(stored("Env/RelayPort"), QVariant(QStringLiteral("6")));
        QCOMPARE(stored("Env/RemoconPort"), QVariant(QStringLiteral("3")));
    }

    void pasteIsLimitedToOneCharacter() {
        startUp();
        unlock();
        // Emptied first so that there is room for a paste. The check allows one character or none,
        // but not both.
        relayEd()->clear();
        QApplication::clipboard()->setText(QStringLiteral("45"));
        relayEd()->paste();
        QVERIFY(relayEd()->text().size() <= 1);
    }

    void tabMovesFocusAndChangesNothing() {
        startUp();
        unlock();
        // Unlocking puts the focus in the relay edit, which is where Tab starts from.
        QCOMPARE(form->focusWidget(), relayEd());
        QTest::keyClick(relayEd(), Qt::Key_Tab);
        QCOMPARE(form->focusWidget(), remoconEd());
        QCOMPARE(relayEd()->text(), QStringLiteral("1"));
        QCOMPARE(remoconEd()->text(), QStringLiteral("3"));
        QCOMPARE(OptionMdl->RelayPort, 1);
        QCOMPARE(OptionMdl->RemoconPort, 3);
    }

    void settingsLock_data() {
        QTest::addColumn<bool>("unlockedBefore");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("unlockedAfter");

        // SHIFT matters only for opening. Of the four cases just locked with SHIFT ends open; an
        // open group is locked by either kind of click.
        QTest::newRow("locked, click") << false << false << false;
        QTest::newRow("locked, SHIFT+click") << false << true << true;
        QTest::newRow("unlocked, click") << true << false << false;
        QTest::newRow("unlocked, SHIFT+click") << true << true << false;
    }

    void settingsLock() {
        QFETCH(bool, unlockedBefore);
        QFETCH(bool, shift);
        QFETCH(bool, unlockedAfter);

        startUp();
        QVERIFY(!group()->isEnabled());
        QCOMPARE(button1()->text(), unlockCaption);
        if (unlockedBefore) {
            unlock();
            QCOMPARE(button1()->text(), lockCaption);
            child<QPushButton>("CancelButton")->setFocus();
        }

        kiki::keyboard::setShiftOverride(shift);
        QTest::mouseClick(button1(), Qt::LeftButton);
        QCOMPARE(group()->isEnabled(), unlockedAfter);
        QCOMPARE(button1()->text(), unlockedAfter ? lockCaption : unlockCaption);
        if (unlockedAfter) {
            QCOMPARE(form->focusWidget(), relayEd());
        }
        // A widget counts as disabled when one of its parents is, so this shows that the lock
        // reaches the edits and the test button, not only the group's own flag.
        for (const char* name : {"RelayPortEd", "RemoconPortEd", "TestRimocon"}) {
            QCOMPARE(child<QWidget>(name)->isEnabled(), unlockedAfter);
        }
    }

    void lockedEditsIgnoreKeys() {
        startUp();
        QVERIFY(!relayEd()->isEnabled());
        QVERIFY(!child<QPushButton>("TestRimocon")->isEnabled());
        typeText(relayEd(), QStringLiteral("5"));
        typeText(remoconEd(), QStringLiteral("6"));
        QCOMPARE(OptionMdl->RelayPort, 1);
        QCOMPARE(OptionMdl->RemoconPort, 3);
        QCOMPARE(relayEd()->text(), QStringLiteral("1"));
        QCOMPARE(remoconEd()->text(), QStringLiteral("3"));
    }

    // "テスト" runs the presence test on the remote-control port of the moment: the unit
    // receives 'i' and nothing is shown; a port that cannot be opened is reported.
#ifdef KIKI_SIM_PATH
    void testRimoconRunsThePresenceTest() {
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        // Maps COM7 to the simulated unit and COM8 to a path that cannot be opened. With no Env
        // group the ports start at 1 and 3, so the test has to type the port it wants.
        home.writeSettingsText("[Ports]\nCOM7=" + sim.remoconOnCom(7).toUtf8() +
                               "\nCOM8=/nonexistent/tty\n");
        startUp();
        unlock();
        typeText(remoconEd(), QStringLiteral("7"));
        QTest::mouseClick(child<QPushButton>("TestRimocon"), Qt::LeftButton);
        // The received bytes are compared as hexadecimal text: 69 is the ASCII code of 'i'.
        QCOMPARE(sim.remoconBytes(), QByteArray("69"));
        QVERIFY(messages->shown().empty());

        typeText(remoconEd(), QStringLiteral("8"));
        QTest::mouseClick(child<QPushButton>("TestRimocon"), Qt::LeftButton);
        // The count is 1 in all, since the successful run on port 7 added no message.
        QCOMPARE(messages->shown().size(), size_t(1));
        QCOMPARE(messages->shown()[0].text, QStringLiteral(u"リモコンポートが開けません"));
        QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
    }
#endif

    void workFolderCreatedAtStart_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("noDocuments");
        QTest::newRow("absent") << false << false;
        QTest::newRow("already there") << true << false;
        // A Linux account need not have a documents folder at all.
        QTest::newRow("no documents folder") << false << true;
    }

    // Made while the window is created, before the option module exists; an existing
    // folder and its panels are left as they are, silently. The publish folder is never
    // made here.
    void workFolderCreatedAtStart() {
        QFETCH(bool, existing);
        QFETCH(bool, noDocuments);
        if (noDocuments) {
            QVERIFY(QDir(home.documents()).removeRecursively());
        }
        const QString panel = QDir(workFolder()).filePath(QStringLiteral(u"機器操作A.tbl"));
        if (existing) {
            QVERIFY(QDir().mkdir(workFolder()));
            QFile f(panel);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("panel");
        }
        QVERIFY(OptionMdl == nullptr);
        // Built directly and not through startUp(), to prove that the constructor alone makes the
        // folder, without the option module or a show. In the row without a documents folder, the
        // missing parent has to be made too.
        form = std::make_unique<TMainPanelFm>();
        QVERIFY(QFileInfo(workFolder()).isDir());
        // Covers both directions: an existing panel file survives, and a newly made folder does
        // not contain one.
        QCOMPARE(QFile::exists(panel), existing);
        QVERIFY(!QFile::exists(QDir(home.documents()).filePath(QStringLiteral("Vantorel"))));
        QVERIFY(messages->shown().empty());
    }

    // Qt's own texts are Japanese: a question's buttons read はい and いいえ, and a box with an
    // empty caption is not titled with the program's name.
    void standardButtonsAreJapanese() {
        QTranslator* translator = kiki::installQtTranslation(*qApp);
        QVERIFY2(translator, "qtbase_ja.qm not found");
        // Takes the scripted handler out so that real message boxes open, and keeps it to be put
        // back below.
        kiki::MessageBox::Handler* scripted = kiki::MessageBox::setHandler(nullptr);
        QStringList buttons;
        QString title;
        QTimer poll;
        poll.setInterval(10);
        // question() and info() block until their box is closed, so the timer, which keeps firing
        // while a box is open, has to read and answer it. The lambda uses locals by reference; the
        // timer is local too, so the connection ends with them.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            buttons.clear();
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
            }
            title = box->windowTitle();
            // Answers No where there is such a button, which makes question() return false; the
            // information box has none and gets OK.
            QAbstractButton* no = box->button(QMessageBox::No);
            (no ? no : box->button(QMessageBox::Ok))->click();
        });
        poll.start();
        const bool yes = kiki::MessageBox::question(nullptr, QStringLiteral(u"よろしいですか？"));
        // Copied before the next box opens, because the timer overwrites both variables. After
        // info(), title holds that box's caption.
        const QStringList questionButtons = buttons;
        const QString questionTitle = title;
        kiki::MessageBox::info(nullptr, QStringLiteral(u"次の送信"));
        poll.stop();
        // The handler and translator are put back before the first check, as a failing QVERIFY or
        // QCOMPARE returns at once and would leave later tests with real boxes and translated
        // texts.
        kiki::MessageBox::setHandler(scripted);
        QCoreApplication::removeTranslator(translator);
        delete translator;

        QVERIFY(!yes);
        QCOMPARE(questionButtons.size(), 2);
        // filter() matches part of a text, so a shortcut letter added to the button's caption does
        // not matter.
        QVERIFY2(questionButtons.filter(QStringLiteral(u"はい")).size() == 1,
                 qPrintable(questionButtons.join(u',')));
        QVERIFY2(questionButtons.filter(QStringLiteral(u"いいえ")).size() == 1,
                 qPrintable(questionButtons.join(u',')));
        QCOMPARE(questionTitle, QStringLiteral(u"注意"));
        // The title must be blank yet not empty: only white space, so that nothing readable
        // appears.
        QVERIFY2(title.trimmed().isEmpty() && !title.isEmpty(), qPrintable(title));
    }
};

KIKI_GUI_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
