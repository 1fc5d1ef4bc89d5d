// The string input dialog: what each way out returns, and the keys that must not close it.
#include "InputStrForm.h"
#include "GuiTestSupport.h"
#include "PanelTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class InputStrFormTest : public QObject {
    Q_OBJECT

    kiki::test::ModalWatchdog watchdog;

private slots:
    void cleanup() { QCOMPARE(watchdog.strays(), 0); }

    void waysOut_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");

        QTest::newRow("OK, empty text") << QString() << "Button1" << int(QDialog::Accepted);
        QTest::newRow("OK, Japanese text")
            << QStringLiteral(u"電源 ON") << "Button1" << int(QDialog::Accepted);
        QTest::newRow("Cancel") << QStringLiteral("abc") << "Button2" << int(QDialog::Rejected);
        QTest::newRow("close box") << QStringLiteral("abc") << "close" << int(QDialog::Rejected);
    }

    void waysOut() {
        QFETCH(QString, typed);
        QFETCH(QString, way);
        QFETCH(int, result);

        TInputStringFm dialog(nullptr);
        QVERIFY(dialog.VString()->text().isEmpty());
        const auto act = kiki::test::ModalAction::on<TInputStringFm>([&](TInputStringFm* d) {
            kiki::test::typeText(d->VString(), typed);
            if (way == QLatin1String("close")) {
                d->close();
            } else {
                kiki::test::clickButton(d, qPrintable(way));
            }
        });
        QCOMPARE(dialog.exec(), result);
        QVERIFY(act->ran());
        QCOMPARE(dialog.VString()->text(), typed);
    }

    // Neither button is a default or cancel button.
    void enterAndEscapeDoNotClose() {
        TInputStringFm dialog(nullptr);
        bool openAfterKeys = false;
        const auto act = kiki::test::ModalAction::on<TInputStringFm>([&](TInputStringFm* d) {
            kiki::test::typeText(d->VString(), QStringLiteral("x"));
            for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(d->VString(), key);
                QTest::keyClick(d, key);
            }
            // With the focus on a button, Enter still does not press it.
            d->findChild<QPushButton*>(QStringLiteral("Button1"))->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            openAfterKeys = d->isVisible();
            kiki::test::clickButton(d, "Button2");
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(openAfterKeys);
    }

    // The note is shown whole, wrapped when the font needs it, above the edit and inside
    // the window.
    void noteShownWhole() {
        TInputStringFm dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto* note = dialog.findChild<QLabel*>(QStringLiteral("Label1"));
        const QRect room = note->contentsRect();
        const int flags = Qt::AlignLeft | Qt::AlignTop | (note->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed =
            note->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1000), flags, note->text());
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(QStringLiteral("needs %1 x %2, has %3 x %4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(room.width())
                                .arg(room.height())));
        const QRect client = dialog.rect();
        QVERIFY(client.contains(note->geometry()));
        QVERIFY(!note->geometry().intersects(dialog.VString()->geometry()));
        for (const char* name : {"Button1", "Button2"}) {
            const QRect button =
                dialog.findChild<QPushButton*>(QString::fromLatin1(name))->geometry();
            QVERIFY2(client.contains(button) && !button.intersects(dialog.VString()->geometry()),
                     name);
        }
        QCOMPARE(dialog.minimumSize(), dialog.size());
    }

    void captionsAndInput() {
        TInputStringFm dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral(u"文字列入力"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral(u"これはあくまでも簡易的なものです。"));
        QLineEdit* edit = dialog.VString();
        QCOMPARE(edit->objectName(), QStringLiteral("VString"));
        QVERIFY(!edit->accessibleName().isEmpty());
        // Japanese can be typed at once: the input method is on and not held to Latin.
        QVERIFY(edit->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(!(edit->inputMethodHints() & (Qt::ImhLatinOnly | Qt::ImhPreferLatin)));
    }
};

KIKI_GUI_TEST_MAIN(InputStrFormTest)
#include "InputStrFormTest.moc"
