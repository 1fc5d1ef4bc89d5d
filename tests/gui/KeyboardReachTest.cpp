// Every window from the keyboard and through a screen reader: Tab goes round every control
// a window shows, each control and window has an accessible name, the main window's
// identifier edit is reached by its label's mnemonic and Enter in the panel list opens the
// panel as "開く" does.
#include "CButtonInfo.h"
#include "EditCommandForm.h"
#include "GakusyuuForm.h"
#include "GuiTestSupport.h"
#include "InputStrForm.h"
#include "MainForm.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelTestSupport.h"
#include "TableFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using kiki::test::ModalAction;
using kiki::test::sj;

namespace {

// Checks keyboard access by comparing two lists of controls: those tabbable picks out by their
// properties and those tabRound really visits by pressing Tab. verifyReachable reports what is in
// the first list but not in the second, then looks for visited controls without an accessible
// name, using describe to name them in the failure text. Most tests only bring a window into some
// state and hand it to verifyReachable. identifierByMnemonic and enterInTheList send their own
// keys instead, and the main window tests write their files before startUp.
QString describe(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

// The controls of a window the user can tab to now: shown, enabled, taking the focus by Tab.
QList<QWidget*> tabbable(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // The window() test leaves out children that live in a top-level window of their own, such
        // as a popup. isVisibleTo drops controls on a hidden tab page. A widget with a focus proxy
        // passes the focus on and would never be seen as the focus widget.
        if (w->window() == window && w->isVisibleTo(window) && w->isEnabledTo(window) &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            out << w;
        }
    }
    return out;
}

// The controls Tab visits from the focus, once round.
QList<QWidget*> tabRound(QWidget* window) {
    QList<QWidget*> seen;
    // The starting control is not recorded until Tab comes back to it. With A, B and C and the
    // focus on A, the list grows to B, C, A, and the next Tab finds B again and stops. The limit
    // of 300 ends a round that never repeats.
    for (int i = 0; i < 300; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // If the focus is lost or moves to another window the round ends early, and the controls
        // not yet visited show up as missing.
        if (!focus || focus->window() != window) {
            break;
        }
        QTest::keyClick(focus, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        // A control that keeps Tab for itself is recorded once and then found again, so the round
        // stops there instead of pressing Tab up to the limit.
        if (!next || seen.contains(next)) {
            break;
        }
        seen << next;
    }
    return seen;
}

// Tab reaches every control; each control and the window have an accessible name.
void verifyReachable(QWidget* window) {
    // The focus widget is known only while the window is active, so activation has to come first.
    // A failing QVERIFY in this function returns to the calling test, which carries on; callers
    // therefore make this their last step.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Tab needs a control to start from. One that already has the focus is kept, so the window's
    // own first focus is used where there is one.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window) {
        const QList<QWidget*> controls = tabbable(window);
        QVERIFY(!controls.isEmpty());
        controls.front()->setFocus(Qt::TabFocusReason);
    }
    const QList<QWidget*> reached = tabRound(window);
    QStringList missing;
    // The list is taken again after the round, so it reflects the state the window is in after the
    // focus has moved through it.
    for (QWidget* w : tabbable(window)) {
        if (!reached.contains(w)) {
            missing << describe(w);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not reached by Tab: ") +
                                           missing.join(QStringLiteral(", "))));
    QStringList unnamed;
    for (QWidget* w : reached) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        // A name made only of spaces counts as no name.
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty()) {
            unnamed << describe(w);
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("no accessible name: ") +
                                           unnamed.join(QStringLiteral(", "))));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
    QVERIFY(iface && !iface->text(QAccessible::Name).isEmpty());
}

// Builds a table for buttons 40 wide and 30 high, two across and one down. The eight spaces are
// the two cells, four characters each, the same length as the codes in commandEditor_data.
QByteArray blankTable(const char* bitmapUtf8) {
    return QByteArray::fromStdString(sj(bitmapUtf8) + "\r\n40,30,2,1\r\n        \r\n\r\n" +
                                     sj("<バッファローリモコンデータ>") + "\r\n<END>\r\n");
}

} // namespace

class KeyboardReachTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    template <typename T> T* child(QWidget* window, const char* name) {
        // A missing control ends the whole test program through qFatal, so callers can use the
        // result without a null check.
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        if (!w) {
            qFatal("no control %s", name);
        }
        return w;
    }

private slots:
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void mainWindow_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("existing panels") << 1 << false;
        QTest::newRow("new panel") << 0 << false;
        QTest::newRow("settings unlocked") << 1 << true;
    }

    void mainWindow() {
        QFETCH(int, tab);
        QFETCH(bool, unlocked);

        // The panel is written before startUp so that the list has an entry when the window comes
        // up.
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"), blankTable("機器操作A.bmp"));
        startUp(true);
        child<QTabWidget>(form.get(), "PageControl1")->setCurrentIndex(tab);
        // Enables the group directly instead of going through the lock button. In the locked rows
        // its controls are disabled, and tabbable does not ask for them.
        child<QGroupBox>(form.get(), "OptionGroup")->setEnabled(unlocked);
        verifyReachable(form.get());
    }

    // The identifier edit is no tab stop (leaving it empty is refused at once): its label's
    // mnemonic reaches it, and its name and the bitmap name's hint reach a screen reader.
    void identifierByMnemonic() {
        startUp(true);
        child<QTabWidget>(form.get(), "PageControl1")->setCurrentIndex(0);
        auto* label = child<QLabel>(form.get(), "Label1");
        auto* edit = child<QLineEdit>(form.get(), "FileName");
        QCOMPARE(label->buddy(), edit);
        const QKeySequence mnemonic = QKeySequence::mnemonic(label->text());
        QCOMPARE(mnemonic, QKeySequence(Qt::ALT | Qt::Key_I));
        // The focus is first put on another control, otherwise the later check could pass without
        // the mnemonic doing anything.
        child<QWidget>(form.get(), "OK_Button")->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() != edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        // Entering the empty edit must not bring up the refusal that leaving it empty does.
        QVERIFY(messages->texts().empty());
        QTest::keyClicks(edit, QStringLiteral("b"));
        QCOMPARE(edit->text(), QStringLiteral("b"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(
            iface->text(QAccessible::Name).startsWith(QStringLiteral(u"テーブルファイル識別子")));
        QAccessibleInterface* bitmap =
            QAccessible::queryAccessibleInterface(child<QLineEdit>(form.get(), "BmpFileName"));
        QCOMPARE(bitmap->text(QAccessible::Name), QStringLiteral(u"ビットマップファイル"));
        QCOMPARE(bitmap->text(QAccessible::Description),
                 child<QLabel>(form.get(), "CanChange")->text());
    }

    // An empty opened column means that no editor may appear for those keys.
    void enterInTheList_data() {
        QTest::addColumn<QString>("keys"); // in the list
        QTest::addColumn<QString>("opened");
        QTest::newRow("first, Enter") << "Home, Return" << QStringLiteral(u"機器操作A.tbl");
        QTest::newRow("last, keypad Enter") << "End, Num+Enter" << QStringLiteral(u"機器操作B.tbl");
        QTest::newRow("last, up, Enter") << "End, Up, Return" << QStringLiteral(u"機器操作A.tbl");
        // The list takes the focus with its first item current, though not selected.
        QTest::newRow("current, not selected") << "Return" << QStringLiteral(u"機器操作A.tbl");
        QTest::newRow("Ctrl+Enter") << "Home, Ctrl+Return" << QString();
    }

    // Enter in the panel list opens the selected panel, as "開く" does.
    void enterInTheList() {
        QFETCH(QString, keys);
        QFETCH(QString, opened);

        for (const char id : {'A', 'B'}) {
            const QString bitmap = QStringLiteral(u"機器操作%1.bmp").arg(QChar(id));
            kiki::test::writeWorkFile(QStringLiteral(u"機器操作%1.tbl").arg(QChar(id)),
                                      blankTable(bitmap.toUtf8().constData()));
            // The picture has the same grid as blankTable, two by one buttons of 40 by 30, so
            // table and bitmap agree.
            kiki::test::writeWorkFile(bitmap, kiki::test::gridBmp(2, 1, 40, 30));
        }
        startUp(true);
        child<QTabWidget>(form.get(), "PageControl1")->setCurrentIndex(1);
        auto* list = child<QListWidget>(form.get(), "FileListBox");
        QCOMPARE(list->count(), 2);
        list->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QString name;
        // Registered before the keys are sent, as the editor opens in response to them. It notes
        // which panel was opened and then rejects the editor.
        const auto editor = ModalAction::on<TPanelEditFm>(
            [&](TPanelEditFm* d) {
                name = d->accessibleName();
                d->reject();
            },
            opened.isEmpty() ? 500 : 5000);
        for (const QString& part : keys.split(u',')) {
            // Each part becomes one key with its modifiers: "End, Up, Return" gives three clicks,
            // and "Num+Enter" gives Enter with the keypad modifier.
            const QKeyCombination key = QKeySequence::fromString(part.trimmed())[0];
            QTest::keyClick(list, key.key(), key.keyboardModifiers());
        }
        // When nothing should open, the wait of 600 ms outlasts the 500 ms given to the action, so
        // an editor that opens late is still noticed.
        QTest::qWait(opened.isEmpty() ? 600 : 0);
        QCOMPARE(editor->ran(), !opened.isEmpty());
        QCOMPARE(name, opened);
        QVERIFY(messages->texts().empty());
    }

    void commandEditor_data() {
        // Each code needs exactly four characters, because commandEditor reads bytes 0 to 3
        // without checking the length.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("codes"); // learned codes listed
        QTest::newRow("none") << "    " << 0;
        QTest::newRow("relay") << "X5 &" << 0;
        QTest::newRow("learned, none yet") << "00  " << 0;
        QTest::newRow("learned, two codes") << "00 +" << 2;
        QTest::newRow("panel switch") << "GB  " << 0;
        QTest::newRow("external program") << "R0  " << 0;
        QTest::newRow("close") << "Q   " << 0;
    }

    void commandEditor() {
        QFETCH(QString, code);
        QFETCH(int, codes);

        // This test does not call startUp, so it makes the option module itself.
        options = std::make_unique<TOptionMdl>();
        kiki::panel::CButtonInfo cell;
        const QByteArray bytes = code.toLatin1();
        cell.Code = {bytes[0], bytes[1], bytes[2], bytes[3]};
        if (code == QLatin1String("R0  ")) {
            cell.SetGaibuCommand("notepad.exe");
        }
        for (int i = 0; i < codes; ++i) {
            // The loop index goes into the code, so the two learned codes differ from each other.
            QVERIFY(cell.AddLine(kiki::test::codeText("memo", static_cast<unsigned char>(i))));
        }
        // The count is set by hand and has to match the number of lines added above.
        cell.CodeCount = codes;
        TEditCommandFm editor(nullptr);
        editor.LoadCell(cell);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        verifyReachable(&editor);
    }

    void stringInput() {
        TInputStringFm input(nullptr);
        input.show();
        input.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&input));
        // The edit must have the focus as soon as the window is active. Checking this first
        // matters, because verifyReachable would otherwise set a focus itself and hide the fault.
        QCOMPARE(QApplication::focusWidget(), input.VString());
        verifyReachable(&input);
    }

    // The dialog is shown directly, not through LearnRemocon, so only its controls are under test.
    void learningDialog() {
        TGakusyuuFm dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        verifyReachable(&dialog);
    }
};

KIKI_GUI_TEST_MAIN(KeyboardReachTest)
#include "KeyboardReachTest.moc"
