// The string input dialog: what each way out returns (Enter is OK, Escape キャンセル), the
// label it opens with, its size and place, and the note on what will not fit.
#include "InputStrForm.h"
#include "GuiTestSupport.h"
#include "PanelTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Drives TInputStringFm both as a running modal dialog and as a plain object. In waysOut each row
// sets a label, opens the dialog with exec, types into the edit, leaves by one route, and then
// compares the result code and the text left behind. The remaining tests never call exec: they set
// a label with SetLabel, work the controls directly and read the outcome from Label() or from the
// widgets. Each test builds its own dialog, so the watchdog is the only state they share.
class InputStrFormTest : public QObject {
    Q_OBJECT

    kiki::test::ModalWatchdog watchdog;

private slots:
    // Qt Test runs this after each data row as well as after each plain test, so a stray is
    // reported against the row that left it.
    void cleanup() { QCOMPARE(watchdog.strays(), 0); }

    // The way column names the exit. "close", "Return", "Enter" and "Escape" have branches of
    // their own in waysOut, and any other value is taken as the object name of a button to click.
    void waysOut_data() {
        QTest::addColumn<QString>("label"); // the cell's label the dialog opens with
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");

        QTest::newRow("OK, empty text")
            << QString() << QString() << "Button1" << int(QDialog::Accepted) << QString();
        QTest::newRow("OK, Japanese text") << QString() << QStringLiteral(u"電源 ON") << "Button1"
                                           << int(QDialog::Accepted) << QStringLiteral(u"電源 ON");
        QTest::newRow("OK on the label as it was")
            << QStringLiteral(u"閉じる") << QString() << "Button1" << int(QDialog::Accepted)
            << QStringLiteral(u"閉じる");
        // The edit starts with 閉じる and 終 is typed; the expected text is 終 alone, not 閉じる終.
        QTest::newRow("typing replaces the label")
            << QStringLiteral(u"閉じる") << QStringLiteral(u"終") << "Button1"
            << int(QDialog::Accepted) << QStringLiteral(u"終");
        QTest::newRow("Enter is OK") << QStringLiteral(u"閉じる") << QStringLiteral("ab")
                                     << "Return" << int(QDialog::Accepted) << QStringLiteral("ab");
        QTest::newRow("Enter of the keypad is OK")
            << QString() << QStringLiteral("ab") << "Enter" << int(QDialog::Accepted)
            << QStringLiteral("ab");
        // A rejected dialog still holds what was typed, here "ab" and not the old label. A caller
        // therefore has to look at the result code before it uses the text.
        QTest::newRow("Escape is キャンセル")
            << QStringLiteral(u"閉じる") << QStringLiteral("ab") << "Escape"
            << int(QDialog::Rejected) << QStringLiteral("ab");
        QTest::newRow("キャンセル") << QString() << QStringLiteral("abc") << "Button2"
                                    << int(QDialog::Rejected) << QStringLiteral("abc");
        QTest::newRow("close box") << QString() << QStringLiteral("abc") << "close"
                                   << int(QDialog::Rejected) << QStringLiteral("abc");
    }

    void waysOut() {
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QString, way);
        QFETCH(int, result);
        QFETCH(QString, text);

        TInputStringFm dialog(nullptr);
        dialog.SetLabel({label, {}});
        // The action is registered before exec, because exec does not return until the dialog is
        // closed. A failing QCOMPARE inside the lambda returns from the lambda only, not from the
        // test.
        const auto act = kiki::test::ModalAction::on<TInputStringFm>([&](TInputStringFm* d) {
            // Typed where the keyboard is when the dialog opens.
            QCOMPARE(QApplication::focusWidget(), d->VString());
            kiki::test::typeText(d->VString(), typed);
            if (way == QLatin1String("close")) {
                d->close();
            } else if (way == QLatin1String("Return")) {
                QTest::keyClick(d->VString(), Qt::Key_Return);
            } else if (way == QLatin1String("Enter")) {
                // Qt has two keys here: Key_Return on the main block and Key_Enter on the keypad.
                // They need separate rows, since handling one does not imply handling the other.
                QTest::keyClick(d->VString(), Qt::Key_Enter, Qt::KeypadModifier);
            } else if (way == QLatin1String("Escape")) {
                QTest::keyClick(d->VString(), Qt::Key_Escape);
            } else {
                kiki::test::clickButton(d, qPrintable(way));
            }
        });
        QCOMPARE(dialog.exec(), result);
        // Without this check, a dialog that closed for some other reason with the expected result
        // could pass without the action having run.
        QVERIFY(act->ran());
        QCOMPARE(dialog.VString()->text(), text);
        // Label() has to agree with the edit after a rejection too, so the same expected text
        // serves both comparisons.
        QCOMPARE(dialog.Label().text, text);
    }

    // The label's size and place come back as they were given and as they were changed.
    void sizeAndPlace_data() {
        // The size travels through the table as an int and is cast back to LabelSize when the
        // label is set.
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QString>("chosen"); // the size item chosen, empty for none
        QTest::addColumn<int>("expectedSize");

        using kiki::panel::LabelSize;
        QTest::newRow("standard as given")
            << int(LabelSize::Standard) << false << QString() << int(LabelSize::Standard);
        QTest::newRow("large and centred as given")
            << int(LabelSize::Large) << true << QString() << int(LabelSize::Large);
        // The rows that choose a size start from a different one, so the expected size can only
        // come from the choice: Standard becomes Small here, and Small becomes Large below.
        QTest::newRow("small chosen")
            << int(LabelSize::Standard) << false << QStringLiteral(u"小") << int(LabelSize::Small);
        QTest::newRow("large chosen")
            << int(LabelSize::Small) << true << QStringLiteral(u"大") << int(LabelSize::Large);
    }

    void sizeAndPlace() {
        QFETCH(int, size);
        QFETCH(bool, centred);
        QFETCH(QString, chosen);
        QFETCH(int, expectedSize);

        TInputStringFm dialog(nullptr);
        dialog.SetLabel({QStringLiteral("x"), {kiki::panel::LabelSize(size), centred}});
        if (!chosen.isEmpty()) {
            kiki::test::chooseItem(dialog.findChild<QComboBox*>(QStringLiteral("SizeBox")), chosen);
        }
        // The dialog is neither shown nor executed; Label() has to give the current state without
        // an accept.
        const kiki::panel::CellLabel label = dialog.Label();
        QCOMPARE(int(label.style.size), expectedSize);
        QCOMPARE(label.style.centred, centred);
    }

    // The note on a text that will not fit follows what is typed and the size chosen, and a
    // screen reader hears it on the edit.
    void fitNote() {
        TInputStringFm dialog(nullptr);
        dialog.SetLabel({}, [](const kiki::panel::CellLabel& label) {
            return label.text.size() <= 3 && label.style.size != kiki::panel::LabelSize::Large;
        });
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("FitNote"));
        QVERIFY(note->text().isEmpty());
        kiki::test::typeText(dialog.VString(), QStringLiteral("abcd"));
        QVERIFY(!note->text().isEmpty());
        QCOMPARE(dialog.VString()->accessibleDescription(), note->text());
        // Four characters failed the rule; Backspace leaves "abc", which is three and fits, so the
        // note has to go away again.
        QTest::keyClick(dialog.VString(), Qt::Key_Backspace);
        QVERIFY(note->text().isEmpty());
        // The text is still "abc", so the note can only return because of the size.
        kiki::test::chooseItem(dialog.findChild<QComboBox*>(QStringLiteral("SizeBox")),
                               QStringLiteral(u"大"));
        QVERIFY(!note->text().isEmpty());
    }

    // Everything is inside the window and nothing covers anything else, with the longest
    // note on what will not fit.
    void layoutWhole() {
        TInputStringFm dialog(nullptr);
        // A rule that refuses every label brings up the note even for the empty one, so the
        // fullest layout is measured.
        dialog.SetLabel({}, [](const kiki::panel::CellLabel&) { return false; });
        dialog.show();
        // Geometry is read only once the window is exposed, when the layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect client = dialog.rect();
        const QList<QWidget*> parts = {
            dialog.findChild<QLabel*>(QStringLiteral("Label1")),
            dialog.VString(),
            dialog.findChild<QComboBox*>(QStringLiteral("SizeBox")),
            dialog.findChild<QCheckBox*>(QStringLiteral("CentreBox")),
            dialog.findChild<QLabel*>(QStringLiteral("FitNote")),
            dialog.findChild<QPushButton*>(QStringLiteral("Button1")),
            dialog.findChild<QPushButton*>(QStringLiteral("Button2")),
        };
        for (QWidget* part : parts) {
            // geometry() is relative to a widget's parent and client is in the dialog's own
            // coordinates, so the parts must be direct children of the dialog for this comparison
            // to hold.
            QVERIFY2(client.contains(part->geometry()), qPrintable(part->objectName()));
            for (QWidget* other : parts) {
                QVERIFY2(part == other || !part->geometry().intersects(other->geometry()),
                         qPrintable(part->objectName() + u' ' + other->objectName()));
            }
            if (auto* text = qobject_cast<QLabel*>(part)) {
                // A label can lie inside the window and still cut off its text. The height its
                // text needs at the present width is therefore compared with the height it has.
                const int needed = text->heightForWidth(text->contentsRect().width());
                QVERIFY2(needed <= text->contentsRect().height(), qPrintable(text->objectName()));
            }
        }
        // With the minimum equal to the present size the user cannot shrink the window, so the
        // checks above hold for the tightest layout.
        QCOMPARE(dialog.minimumSize(), dialog.size());
    }

    void captionsAndInput() {
        TInputStringFm dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral(u"文字列入力"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->text(),
                 QStringLiteral("OK"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("Button2"))->text(),
                 QStringLiteral(u"キャンセル"));
        QLineEdit* edit = dialog.VString();
        QCOMPARE(edit->objectName(), QStringLiteral("VString"));
        QVERIFY(!edit->accessibleName().isEmpty());
        QVERIFY(
            !dialog.findChild<QComboBox*>(QStringLiteral("SizeBox"))->accessibleName().isEmpty());
        // Japanese can be typed at once: the input method is on and not held to Latin.
        QVERIFY(edit->testAttribute(Qt::WA_InputMethodEnabled));
        // Either hint alone would make the masked value nonzero and fail the test.
        QVERIFY(!(edit->inputMethodHints() & (Qt::ImhLatinOnly | Qt::ImhPreferLatin)));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
KIKI_GUI_TEST_MAIN(InputStrFormTest)
#include "InputStrFormTest.moc"
