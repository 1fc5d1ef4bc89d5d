// The command editor "コマンド登録": each kind loaded and registered byte for byte, the
// option groups, the sending options, deleting codes, and every refusal. A refused or
// cancelled registration leaves the cell exactly as it was.
#include "EditCommandForm.h"
#include "BmpFile.h"
#include "CButtonInfo.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "EditorTestSupport.h"
#include "Folders.h"
#include "NumberText.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "RemoconBaseFrame.h"
#include "RemoconFrame.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <memory>

using kiki::MessageBox;
using kiki::panel::CButtonInfo;
using kiki::test::codeText;

namespace {

std::string sj(const char* utf8) {
    return kiki::cp932::fromUtf8(utf8);
}

// The code has to be at least four characters long, padded with blanks as in "X7  ", since code[3]
// is read without a length check. The index is passed separately and does not have to agree with
// the key inside the code; learnedRemoteFromRows makes use of that.
CButtonInfo cell(const char* code, int index) {
    CButtonInfo b;
    b.SetCode({code[0], code[1], code[2], code[3]}, index);
    return b;
}

// A learned-remote cell as the reader leaves it.
CButtonInfo learnedCell(const char* code, int index, const std::string& memo, int port,
                        std::initializer_list<std::string> texts) {
    CButtonInfo b = cell(code, index);
    b.Memo = memo;
    b.SendPort = port;
    for (const std::string& t : texts) {
        // CodeCount serves as the write position and ends as the number of texts, so this counts
        // on a new cell starting at zero. No bound is checked here; the longest list in these
        // tests is nine texts, which is a full cell.
        b.Texts[static_cast<size_t>(b.CodeCount++)] = t;
    }
    return b;
}

// Every field of a cell, bytes in hex, so a comparison shows what differs.
QString describe(const CButtonInfo& b) {
    // Hex keeps bytes visible that would not survive decoding. The two codes for 纊, ED 40 and FA
    // 5C, could come out as the same character in a decoded comparison, while in hex they differ.
    auto hex = [](const std::string& s) {
        return QString::fromLatin1(QByteArray::fromStdString(s).toHex());
    };
    // Each arg() fills the lowest-numbered marker still left, so the order of the calls has to
    // follow the numbers in the format string.
    QString d = QStringLiteral("code '%1' count %2 port %3 memo %4 index %5 texts")
                    .arg(QString::fromLatin1(b.Code.data(), 4))
                    .arg(b.CodeCount)
                    .arg(b.SendPort)
                    .arg(hex(b.Memo))
                    .arg(b.Index);
    // The loop runs over the whole Texts array and not just the first CodeCount entries, so a text
    // left behind after the count was lowered shows up as a difference. An empty slot is written
    // as "-", which keeps the positions of the others readable.
    for (const std::string& t : b.Texts) {
        d += u' ' + (t.empty() ? QStringLiteral("-") : hex(t));
    }
    return d;
}

// Counts the command editors that are shown, wherever they come from.
class EditorShowCounter : public QObject {
public:
    // A filter on the application object sees the events of its widgets, so editors made inside
    // the panel editor are counted too, although the test holds no pointer to them. The destructor
    // takes the filter out again before the counter goes away.
    EditorShowCounter() { qApp->installEventFilter(this); }
    ~EditorShowCounter() override { qApp->removeEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // It counts show events and not distinct editors: the same window hidden and shown again
        // would count twice.
        if (event->type() == QEvent::Show && qobject_cast<TEditCommandFm*>(watched) != nullptr) {
            ++count;
        }
        // Returning false lets the event travel on, so counting does not change how the window
        // behaves.
        return false;
    }
};

} // namespace

// The tests work on members of the fixture: form is the editor under test, messages records the
// message boxes and supplies queued answers, and OptionMdl holds the ports. The usual course of a
// test is to build a cell, take describe() of it, open it, act on the named controls, register or
// cancel, and then compare the cell with what was expected.
class EditCommandFormTest : public QObject, kiki::test::EditorFixture {
    Q_OBJECT

private:
    // Registering writes into b itself, so the cell has to outlive the open window. The table
    // matters where the other cells of the panel count, as in sixtyTwoExternalPrograms; the other
    // tests leave it null.
    void open(CButtonInfo& b, const kiki::panel::CPanelTable* table = nullptr) {
        openEditor(b, table);
    }

    // The search covers the form's whole widget tree by object name. A name or type that does not
    // match ends the test program through qFatal, so callers can use the result without a null
    // check. The default type QWidget is enough for isEnabled(), isVisible() and focus
    // comparisons.
    template <typename T = QWidget> T* child(const char* name) {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (w == nullptr) {
            qFatal("no control %s", name);
        }
        return w;
    }
    TRemoconBaseFr* list() { return child<TRemoconBaseFr>("RemoconBaseFrame"); }
    // The memo field of a row has the same object name as the memo field of the cell, so the
    // search has to start at the row; starting at the form could give a different field.
    QLineEdit* rowMemo(int i) {
        return list()->RowAt(i)->findChild<QLineEdit*>(QStringLiteral("MemoEdit"));
    }

    // What a pick in the drop-down list does.
    void chooseKind(const QString& name) {
        auto* combo = child<QComboBox>("Command");
        const int i = combo->findText(name);
        // QVERIFY in a helper leaves the helper and not the test that called it. A misspelled kind
        // is therefore reported as a failure, but the calling test runs on with the old kind.
        QVERIFY(i >= 0);
        combo->setCurrentIndex(i);
        // QComboBox sends activated() for a user's pick but not for setCurrentIndex(), so the
        // signal is sent by hand to reach code that listens for the pick.
        emit combo->activated(i);
    }
    void type(const char* edit, const QString& text) {
        auto* e = child<QLineEdit>(edit);
        // The selected text is replaced by the insertion. With an empty string the insertion just
        // deletes the selection, which is how the rows with an empty field come about.
        e->selectAll();
        e->insert(text); // what typing (or an input method's commit, or a paste) leaves
    }
    // The button's handlers run inside this call, so a click that starts a learn, a test send or a
    // modal question returns only when that has ended. A disabled button ignores the click, as it
    // would for a user.
    void click(const char* name) {
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
    }

    // "登録": true when the window closed with OK.
    bool registerCommand() {
        click("TourokuButton");
        // Both conditions are needed. A cancelled window is hidden as well, and result() alone
        // says nothing about whether the window is still open.
        return !form->isVisible() && form->result() == QDialog::Accepted;
    }

    // The order is Repeat, StillStop, NextButton; the expected vectors are written in that order,
    // and deleteAll picks NextButton by its position 2. isEnabled() also takes the parents into
    // account, so a disabled group would make its boxes read as disabled.
    std::vector<bool> optionsEnabled() {
        return {child("Repeat")->isEnabled(), child("StillStop")->isEnabled(),
                child("NextButton")->isEnabled()};
    }

    // Null means either that no group is visible or that two are; the second case also leaves a
    // warning in the log. isVisible() is true only while the window itself is shown, so call this
    // before the window closes.
    QWidget* visibleGroup() {
        QWidget* shown = nullptr;
        for (const char* g : {"GroupPanel", "GroupRelay", "GroupBuffalo", "GroupGaibu"}) {
            if (child(g)->isVisible()) {
                if (shown != nullptr) {
                    qWarning("two groups shown");
                    return nullptr;
                }
                shown = child(g);
            }
        }
        return shown;
    }

private slots:
    // QtTest calls init() and cleanup() around each data row, so a row does not see the form or
    // the messages of the one before. Tests depend on this: opensWithoutTheOptionModule destroys
    // the option module, and later tests read OptionMdl again.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void unchangedCellRegistersAsItWas_data() {
        // Only the position links a row to its cell: row is an index into the cells vector of the
        // test, so a new case has to be put at the same place in both lists. A slip usually shows
        // as a wrong group or kind.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("kindShown");
        const char* rows[][3] = {
            {"none", "", "なし"},
            {"close", "", "閉じる"},
            {"relay 7, until clicked", "GroupRelay", "リレー"},
            {"relay 7, one second", "GroupRelay", "リレー"},
            {"relay 7, toggle", "GroupRelay", "リレー"},
            {"relay 15", "GroupRelay", "リレー"},
            {"relay 31", "GroupRelay", "リレー"},
            {"index 10 held down", "GroupBuffalo", "学習リモコン送信"},
            {"two codes, wait for next", "GroupBuffalo", "学習リモコン送信"},
            {"two codes, no modifier", "GroupBuffalo", "学習リモコン送信"},
            {"nine codes, wait for next", "GroupBuffalo", "学習リモコン送信"},
            {"one code, repeat", "GroupBuffalo", "学習リモコン送信"},
            {"code without memo", "GroupBuffalo", "学習リモコン送信"},
            {"memo bytes with two codes", "GroupBuffalo", "学習リモコン送信"},
            {"memo bytes that decode to nothing", "GroupBuffalo", "学習リモコン送信"},
            {"panel a", "GroupPanel", "パネル切替"},
            {"panel 7", "GroupPanel", "パネル切替"},
            {"external program", "GroupGaibu", "外部プログラムの実行"},
        };
        for (int i = 0; i < int(std::size(rows)); ++i) {
            QTest::newRow(rows[i][0])
                << i << QString::fromLatin1(rows[i][1]) << QString::fromUtf8(rows[i][2]);
        }
    }

    // Opening a cell and registering at once writes back every byte: the kind is shown,
    // its group alone is visible at the top, and OK ends the window.
    void unchangedCellRegistersAsItWas() {
        QFETCH(int, row);
        QFETCH(QString, group);
        QFETCH(QString, kindShown);
        const std::string memo = sj("テレビ");
        // The first two characters of a learned-remote code are the cell's index in hex: 10 gives
        // "0A", 17 gives "11", 159 gives "9F". In a relay code the second character is the relay
        // number, going on with letters after 9: F is 15 and V is 31.
        const std::vector<CButtonInfo> cells = {
            cell("    ", 0),
            cell("Q   ", 1),
            cell("X7 -", 2),
            cell("X7 &", 3),
            cell("X7  ", 4),
            cell("XF &", 5),
            cell("XV -", 6),
            learnedCell("0A -", 10, memo, 2, {sj("電源\t") + codeText(1)}),
            learnedCell("05 N", 5, memo, 3, {"a\t" + codeText(1), "b\t" + codeText(2)}),
            learnedCell("05  ", 5, "", 0, {"a\t" + codeText(1), "b\t" + codeText(2)}),
            learnedCell("9F N", 159, memo, 1,
                        {"1\t" + codeText(1), "2\t" + codeText(2), "3\t" + codeText(3),
                         "4\t" + codeText(4), "5\t" + codeText(5), "6\t" + codeText(6),
                         "7\t" + codeText(7), "8\t" + codeText(8), "9\t" + codeText(9)}),
            learnedCell("01 +", 1, "", 0, {"x\t" + codeText(1)}),
            learnedCell("11  ", 17, memo, 0, {"\t" + codeText(3)}),
            // 纊 has two codes in CP932 (ED 40 and FA 5C): the stored one stays.
            learnedCell("00  ", 0, "\xED\x40", 0, {"\xED\x40\t" + codeText(3)}),
            learnedCell("00  ", 0, "\x85\x40", 0, {"\xFF\t" + codeText(3)}),
            cell("Ga  ", 7),
            cell("G7  ", 7),
            [] {
                // The lambda is called on the spot, because this cell needs a second step after
                // its construction and the list takes one expression for each element.
                CButtonInfo b = cell("R   ", 8);
                b.SetGaibuCommand(sj("C:\\照明\\on.exe /all"));
                return b;
            }(),
        };
        CButtonInfo b = cells.at(static_cast<size_t>(row));
        // The description is taken before the window opens, so a change made while loading is
        // caught as well as one made while registering.
        const QString before = describe(b);
        open(b);
        QCOMPARE(child<QComboBox>("Command")->currentText(), kindShown);
        QWidget* shown = visibleGroup();
        QCOMPARE(shown ? shown->objectName() : QString(), group);
        if (shown != nullptr) {
            // y() is relative to the parent, so this compares like with like only as long as the
            // group and the combo box share one.
            QCOMPARE(shown->y(), child("Command")->y());
        }
        QVERIFY(registerCommand());
        QCOMPARE(describe(b), before);
        QVERIFY(messages->shown().empty());
    }

    // What the window shows for a stored cell.
    void loadShowsTheCell() {
        // The four texts cover the ways a stored text can split: memo and code, code without memo,
        // memo without code, and extra TABs.
        CButtonInfo b = learnedCell(
            "0A -", 10, sj("テレビ"), 2,
            {sj("電源\t") + codeText(1), "\t" + codeText(2), "nocode", "memo\t\tXY\tZ"});
        // The port starts at 0 so that the 2 found after opening can only come from the cell.
        OptionMdl->CurrentSendPort = 0;
        open(b);
        QCOMPARE(child<QLineEdit>("MemoEdit")->text(), QStringLiteral(u"テレビ"));
        QCOMPARE(child<QComboBox>("SendPortCB")->currentIndex(), 2);
        QCOMPARE(OptionMdl->CurrentSendPort, 2);
        QCOMPARE(list()->RowCount(), 4);
        // The first TAB ends the memo. After it, further TABs before the code are skipped and the
        // code ends at the next one, so "memo TAB TAB XY TAB Z" shows memo "memo" and code "XY",
        // and the Z is dropped. A text without a TAB is all memo and has no code.
        const std::vector<std::pair<QString, std::string>> rows = {
            {QStringLiteral(u"電源"), codeText(1)},
            {QString(), codeText(2)},
            {QStringLiteral("nocode"), ""},
            {QStringLiteral("memo"), "XY"}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rowMemo(i)->text(), rows[size_t(i)].first);
            QCOMPARE(QString::fromStdString(list()->RowAt(i)->CodeText()),
                     QString::fromStdString(rows[size_t(i)].second));
            // Rows are stacked at a fixed pitch of 42 pixels, so the fourth row begins at 126.
            QCOMPARE(list()->RowAt(i)->y(), 42 * i);
        }
        QVERIFY(child<QCheckBox>("StillStop")->isChecked());
        QVERIFY(!child<QCheckBox>("Repeat")->isChecked());
        // The "-" in the code checks StillStop, yet with four codes listed the box is disabled. A
        // stored option stays visible even where it does not apply.
        QCOMPARE(optionsEnabled(), (std::vector<bool>{false, false, true}));
    }

    // Stored texts of any length are split whole; one too long for a line of the table
    // file is shown as it is and must be shortened before it can be registered.
    void longStoredTextIsKeptWhole() {
        const std::string memo(2000, 'm');
        CButtonInfo b = learnedCell("00  ", 0, "", 0, {memo + "\t" + codeText(1)});
        const QString before = describe(b);
        open(b);
        QCOMPARE(rowMemo(0)->text(), QString::fromStdString(memo));
        QCOMPARE(list()->RowAt(0)->CodeText(), codeText(1));
        QVERIFY(!registerCommand());
        QCOMPARE(describe(b), before);
        // Shortening the memo of the row is enough, because its code was kept whole while loading.
        // The refused window stayed open, so the same form can be registered again.
        rowMemo(0)->setText(QStringLiteral("m"));
        QVERIFY(registerCommand());
        QCOMPARE(b.Texts[0], "m\t" + codeText(1));
    }

    // Another window's test may make the editor without the option module: it still opens.
    void opensWithoutTheOptionModule() {
        // The module has to go before the editor is made. Picking the learned-remote kind is a
        // step that writes the shown port into the option module, as switchingKinds checks, so
        // leaving that kind and coming back runs the code that must cope without it. The port 2
        // that is registered then comes from the window alone.
        options.reset();
        CButtonInfo b = learnedCell("00 -", 0, "", 2, {"a\t" + codeText(1)});
        open(b);
        chooseKind(QStringLiteral(u"リレー"));
        chooseKind(QStringLiteral(u"学習リモコン送信"));
        QVERIFY(registerCommand());
        QCOMPARE(b.SendPort, 2);
    }

    void relayCellShowsItsNumberAndAction_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("item");
        QTest::newRow("digit, on for one second") << "X5 &"
                                                  << "5"
                                                  << "RelayAction0";
        QTest::newRow("toggle") << "X0  "
                                << "0"
                                << "RelayAction1";
        QTest::newRow("until clicked") << "X9 -"
                                       << "9"
                                       << "RelayAction2";
        // The fourth character selects the action: "&" is on for one second, a blank toggles, "-"
        // is on until clicked. An unknown one such as "Z" falls back to one second instead of
        // leaving all three buttons unchecked.
        QTest::newRow("other action byte reads as one second") << "X3 Z"
                                                               << "3"
                                                               << "RelayAction0";
        // The field shows the number in decimal although the code holds one character, so "A" is
        // read as 10 and "V" as 31.
        QTest::newRow("A is relay 10") << "XA  "
                                       << "10"
                                       << "RelayAction1";
        QTest::newRow("V is relay 31") << "XV -"
                                       << "31"
                                       << "RelayAction2";
    }

    void relayCellShowsItsNumberAndAction() {
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(QString, item);
        CButtonInfo b = cell(qPrintable(code), 0);
        open(b);
        QCOMPARE(child<QLineEdit>("RelayNumber")->text(), number);
        QVERIFY(child<QRadioButton>(qPrintable(item))->isChecked());
    }

    void registerWhatTheUserSet_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QByteArray>("code"); // empty: refused, the window stays
        QTest::addColumn<QString>("refusal"); // what the warning says, if any

        const QString relay = QStringLiteral(u"リレー");
        const QString panel = QStringLiteral(u"パネル切替");
        const QString relayRange = QStringLiteral(u"リレー番号は0～31の数字で入力してください");
        // The rows are kept as a local struct so that relay and panel cases fit one table. The
        // field and choice columns are object names of controls; an empty one means that this step
        // is skipped.
        struct Row {
            const char* name;
            QString kind;
            const char* field;
            QString typed;
            const char* choice;
            QByteArray code;
            QString refusal;
        };
        // What is typed gets tidied before it is judged: full-width characters become narrow ones,
        // blanks around a number are dropped, and an empty relay number counts as 0. After that,
        // 15 is stored as "F" and 31 as "V". The letters belong to the stored code only, so typing
        // "A" as a relay number is refused.
        const Row rows[] = {
            {"relay 7, until clicked", relay, "RelayNumber", "7", "RelayAction2", "X7 -", ""},
            {"relay 7, one second", relay, "RelayNumber", "7", "RelayAction0", "X7 &", ""},
            {"relay 7, toggle", relay, "RelayNumber", "7", "RelayAction1", "X7  ", ""},
            {"relay 15", relay, "RelayNumber", "15", "RelayAction0", "XF &", ""},
            {"relay 31", relay, "RelayNumber", "31", "RelayAction1", "XV  ", ""},
            {"relay 0", relay, "RelayNumber", "0", "RelayAction1", "X0  ", ""},
            {"empty reads as relay 0", relay, "RelayNumber", "", "RelayAction0", "X0 &", ""},
            {"blank reads as relay 0", relay, "RelayNumber", " ", "RelayAction0", "X0 &", ""},
            {"full-width ３", relay, "RelayNumber", QStringLiteral(u"３"), "RelayAction0", "X3 &",
             ""},
            {"full-width １５", relay, "RelayNumber", QStringLiteral(u"１５"), "RelayAction1",
             "XF  ", ""},
            {"blank around 7", relay, "RelayNumber", " 7", "RelayAction2", "X7 -", ""},
            {"relay 32", relay, "RelayNumber", "32", "RelayAction1", "", relayRange},
            {"full-width ３２", relay, "RelayNumber", QStringLiteral(u"３２"), "RelayAction1", "",
             relayRange},
            {"relay -1", relay, "RelayNumber", "-1", "RelayAction1", "", relayRange},
            {"letters", relay, "RelayNumber", "ab", "RelayAction1", "", relayRange},
            {"digit then letter", relay, "RelayNumber", "7a", "RelayAction1", "", relayRange},
            {"a relay letter of the file", relay, "RelayNumber", "A", "RelayAction1", "",
             relayRange},
            {"panel a", panel, "PanelName", "a", "", "Ga  ", ""},
            {"panel 7", panel, "PanelName", "7", "", "G7  ", ""},
            {"panel Z", panel, "PanelName", "Z", "", "GZ  ", ""},
            {"panel -", panel, "PanelName", "-", "", "",
             QStringLiteral(u"パネルファイルコード「-」は使えません。")},
            {"panel empty", panel, "PanelName", "", "", "",
             QStringLiteral(u"パネルファイルコードを入れてください")},
            {"panel full-width Ａ", panel, "PanelName", QStringLiteral(u"Ａ"), "", "GA  ", ""},
            {"panel full-width ｂ", panel, "PanelName", QStringLiteral(u"ｂ"), "", "Gb  ", ""},
            {"panel full-width ７", panel, "PanelName", QStringLiteral(u"７"), "", "G7  ", ""},
            {"panel full-width －", panel, "PanelName", QStringLiteral(u"－"), "", "",
             QStringLiteral(u"パネルファイルコード「-」は使えません。")},
            {"panel あ", panel, "PanelName", QStringLiteral(u"あ"), "", "",
             QStringLiteral(u"半角の英字か数字を１文字")},
            {"none", QStringLiteral(u"なし"), "", "", "", "    ", ""},
            {"close", QStringLiteral(u"閉じる"), "", "", "", "Q   ", ""},
        };
        for (const Row& r : rows) {
            QTest::newRow(r.name) << r.kind << QString::fromLatin1(r.field) << r.typed
                                  << QString::fromLatin1(r.choice) << r.code << r.refusal;
        }
    }

    // Kinds without texts: only the code changes; memo, port and texts stay as they were. A
    // refusal says why and puts the focus into the field to mend.
    void registerWhatTheUserSet() {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, choice);
        QFETCH(QByteArray, code);
        QFETCH(QString, refusal);

        // The starting cell is a learned one with memo, port and a text, so that anything the new
        // kind wrongly clears or overwrites shows in the comparison.
        CButtonInfo b = learnedCell("03 +", 3, "m", 1, {"x\t" + codeText(1)});
        const QString before = describe(b);
        open(b);
        // The kind has to be picked first: picking one resets that kind's fields, so a number
        // typed earlier would be lost.
        chooseKind(kind);
        if (!field.isEmpty()) {
            type(qPrintable(field), typed);
        }
        if (!choice.isEmpty()) {
            click(qPrintable(choice));
        }
        QCOMPARE(registerCommand(), !code.isEmpty());
        if (code.isEmpty()) {
            QVERIFY(form->isVisible());
            QCOMPARE(describe(b), before);
            QCOMPARE(messages->shown().size(), size_t(1));
            QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
            QVERIFY2(messages->shown()[0].text.contains(refusal),
                     qPrintable(messages->shown()[0].text));
            // focusWidget() of the form names the field that has the focus within this window,
            // whether or not the window is the active one on the desktop.
            QCOMPARE(form->focusWidget(), child(qPrintable(field)));
            return;
        }
        QVERIFY(messages->shown().empty());
        QCOMPARE(QByteArray(b.Code.data(), 4), code);
        // The expected cell has the new code but still the memo "m", port 1 and its one text. A
        // relay or panel cell may thus carry learned texts that its kind does not use.
        CButtonInfo expected = learnedCell(code.constData(), 3, "m", 1, {"x\t" + codeText(1)});
        QCOMPARE(describe(b), describe(expected));
    }

    void externalProgram_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("refusal");
        // The length in the message is counted in stored bytes, not characters, as are the limits
        // of this field.
        const QString tooShort =
            QStringLiteral(u"外部プログラムのコマンドが短すぎます（%1バイト）。"
                           u"2バイト以上にしてください。");
        QTest::newRow("one byte keeps the window")
            << "x" << false << QByteArray() << tooShort.arg(1);
        QTest::newRow("empty keeps the window") << "" << false << QByteArray() << tooShort.arg(0);
        QTest::newRow("two bytes") << "ab" << true << QByteArray("ab") << QString();
        // One character is enough here because 表 takes two bytes in code page 932, 95 5C. Its
        // second byte equals an ASCII backslash, so the row also shows that the bytes are not
        // treated one by one as path characters.
        QTest::newRow("one double-byte character")
            << QStringLiteral(u"表") << true << QByteArray("\x95\x5C") << QString();
        // 996 bytes is the longest command line accepted; externalProgramRefusals holds the other
        // side with 997.
        QTest::newRow("996 bytes")
            << QString(996, u'c') << true << QByteArray(996, 'c') << QString();
    }

    // The command line becomes the only text of the cell; whatever it held before is gone. A
    // line too short to be a command is refused with a word, as a paste is.
    void externalProgram() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, stored);
        QFETCH(QString, refusal);
        CButtonInfo b = learnedCell("03 +", 3, "m", 2, {"x\t" + codeText(1), "y\t" + codeText(2)});
        const QString before = describe(b);
        open(b);
        chooseKind(QStringLiteral(u"外部プログラムの実行"));
        // The stored cell is a learned one, so the command field starts empty and shows nothing of
        // its texts or memo.
        QCOMPARE(child<QLineEdit>("GaibuCommand")->text(), QString());
        type("GaibuCommand", typed);
        QCOMPARE(registerCommand(), accepted);
        if (refusal.isEmpty()) {
            QVERIFY(messages->shown().empty());
        } else {
            QCOMPARE(messages->texts(), std::vector<QString>{refusal});
            QCOMPARE(form->focusWidget(), child("GaibuCommand"));
        }
        // The expected cell is built from a new one: the old memo "m" and both codes have to be
        // gone, while port 2 and index 3 stay. In the refused rows the stored bytes are empty and
        // the comparison is made with the untouched cell instead.
        CButtonInfo expected = cell("R   ", 3);
        expected.SendPort = 2;
        expected.SetGaibuCommand(stored.toStdString());
        QCOMPARE(describe(b), accepted ? describe(expected) : before);
    }

    // Rows, memo, port and the options make the learned-remote command; the key is the
    // cell's index in hex.
    void learnedRemoteFromRows_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("checks");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("one code") << 0 << 1 << "" << QByteArray("00  ");
        QTest::newRow("one code, repeat") << 17 << 1 << "Repeat" << QByteArray("11 +");
        QTest::newRow("one code, held down") << 10 << 1 << "StillStop" << QByteArray("0A -");
        QTest::newRow("two codes, wait") << 159 << 2 << "NextButton" << QByteArray("9F N");
        QTest::newRow("two codes, nothing") << 26 << 2 << "" << QByteArray("1A  ");
        // The box is checked while one code is listed and stays checked when the second arrives,
        // but it is disabled by then. An option that does not apply to the number of codes is not
        // written, so the fourth character is a blank.
        QTest::newRow("repeat left checked from one code")
            << 1 << 2 << "Repeat" << QByteArray("01  ");
        QTest::newRow("held down left checked, wait")
            << 1 << 2 << "StillStop NextButton" << QByteArray("01 N");
    }

    void learnedRemoteFromRows() {
        QFETCH(int, index);
        QFETCH(int, rows);
        QFETCH(QString, checks);
        QFETCH(QByteArray, code);

        // The list starts with one code: the user checks with one code listed, then adds.
        CButtonInfo b = learnedCell("00  ", index, "old", 0, {"a\t" + codeText(1)});
        // The cell starts with the key "00" whatever its index is. A result such as "9F N" for
        // index 159 therefore shows that the key is worked out from Index at registration and not
        // copied from the old code.
        open(b);
        for (const QString& box : checks.split(u' ', Qt::SkipEmptyParts)) {
            // NextButton is left for later: with one code it is disabled and a click would do
            // nothing. It is clicked below, once the second row is in the list. Repeat and
            // StillStop need the reverse order, since the second row disables them.
            if (box != QStringLiteral("NextButton")) {
                click(qPrintable(box));
            }
        }
        if (rows == 2) {
            list()->AddRow(codeText(2));
            rowMemo(1)->setText(QStringLiteral(u"入力"));
            if (checks.contains(QStringLiteral("NextButton"))) {
                click("NextButton");
            }
        }
        type("MemoEdit", QStringLiteral(u"レコーダー"));
        child<QComboBox>("SendPortCB")->setCurrentIndex(3);
        QVERIFY(registerCommand());

        std::vector<std::string> texts = {"a\t" + codeText(1)};
        if (rows == 2) {
            texts.push_back(sj("入力\t") + codeText(2));
        }
        // The memo of the cell is replaced although it was "old" before, and the memo of each row
        // goes in front of its code with a TAB between them.
        CButtonInfo expected = cell(code.constData(), index);
        expected.Memo = sj("レコーダー");
        expected.SendPort = 3;
        for (const auto& t : texts) {
            expected.Texts[size_t(expected.CodeCount++)] = t;
        }
        QCOMPARE(describe(b), describe(expected));
    }

    void optionChecks_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("stillStop");
        QTest::addColumn<std::vector<bool>>("enabled");
        // The rule behind these rows: without a code no box is enabled, with one code only Repeat
        // and StillStop can be, and from two codes on only NextButton is.
        QTest::newRow("no code") << 0 << false << false << std::vector<bool>{false, false, false};
        QTest::newRow("no code, both checked")
            << 0 << true << true << std::vector<bool>{false, false, false};
        QTest::newRow("one code") << 1 << false << false << std::vector<bool>{true, true, false};
        QTest::newRow("one code, held down")
            << 1 << false << true << std::vector<bool>{false, true, false};
        // When both are checked, StillStop stays enabled and Repeat does not. If each simply
        // disabled the other, both would be locked and the user could clear neither.
        QTest::newRow("one code, both checked")
            << 1 << true << true << std::vector<bool>{false, true, false};
        QTest::newRow("one code, repeat")
            << 1 << true << false << std::vector<bool>{true, false, false};
        QTest::newRow("two codes") << 2 << true << true << std::vector<bool>{false, false, true};
        // The list holds nine rows at most, so the tenth AddRow() adds nothing and the boxes are
        // judged with nine.
        QTest::newRow("ten codes") << 10 << false << false << std::vector<bool>{false, false, true};
    }

    // Only enables and disables: a disabled box keeps its check.
    void optionChecks() {
        QFETCH(int, rows);
        QFETCH(bool, repeat);
        QFETCH(bool, stillStop);
        QFETCH(std::vector<bool>, enabled);
        CButtonInfo b = cell("    ", 0);
        open(b);
        chooseKind(QStringLiteral(u"学習リモコン送信"));
        for (int i = 0; i < rows; ++i) {
            list()->AddRow(codeText(i));
        }
        child<QCheckBox>("Repeat")->setChecked(repeat);
        child<QCheckBox>("StillStop")->setChecked(stillStop);
        child<QCheckBox>("NextButton")->setChecked(true);
        // setChecked() does not send clicked(), which a user's click would, so the boxes are
        // brought up to date by a direct call after the three checks are set.
        form->UpdateOptionChecks();
        QCOMPARE(optionsEnabled(), enabled);
        // The checks are compared after the update to show that it left them alone. A box that was
        // disabled and enabled again thus comes back with the user's choice.
        QCOMPARE(child<QCheckBox>("Repeat")->isChecked(), repeat);
        QCOMPARE(child<QCheckBox>("StillStop")->isChecked(), stillStop);
        QVERIFY(child<QCheckBox>("NextButton")->isChecked());
    }

    // With one code "繰り返せるように" and "停止まで押しっぱなし" exclude each other; the
    // boxes follow the rows as they are added and deleted.
    void optionChecksFollowClicksAndRows() {
        CButtonInfo b = learnedCell("00  ", 0, "", 0, {"a\t" + codeText(1)});
        open(b);
        QCOMPARE(optionsEnabled(), (std::vector<bool>{true, true, false}));
        click("StillStop");
        QCOMPARE(optionsEnabled(), (std::vector<bool>{false, true, false}));
        click("StillStop");
        click("Repeat");
        QCOMPARE(optionsEnabled(), (std::vector<bool>{true, false, false}));
        list()->AddRow(codeText(2));
        QCOMPARE(optionsEnabled(), (std::vector<bool>{false, false, true}));
        // Back at one code, Repeat is still checked from before, so StillStop is disabled at once.
        // Had the check been dropped while two codes were listed, both boxes would be enabled
        // here.
        list()->DeleteRowAt(0);
        QCOMPARE(optionsEnabled(), (std::vector<bool>{true, false, false}));
        list()->DeleteRowAt(0);
        QCOMPARE(optionsEnabled(), (std::vector<bool>{false, false, false}));
    }

    // Switching kinds resets the new kind's options and shows its group; the list keeps
    // its rows. A test then sends on the port the window shows.
    void switchingKinds() {
        CButtonInfo b = learnedCell("00 -", 0, sj("メモ"), 1, {"a\t" + codeText(1)});
        const QString before = describe(b);
        open(b);
        QCOMPARE(OptionMdl->CurrentSendPort, 1);
        chooseKind(QStringLiteral(u"リレー"));
        QCOMPARE(visibleGroup(), child("GroupRelay"));
        // The cell was not a relay, so the group starts from its defaults: number 0 and on for one
        // second.
        QCOMPARE(child<QLineEdit>("RelayNumber")->text(), QStringLiteral("0"));
        QVERIFY(child<QRadioButton>("RelayAction0")->isChecked());
        type("RelayNumber", QStringLiteral("5"));
        // setCurrentIndex() is enough here, without an activated() signal: the port box acts on
        // the change itself, as the next line checks.
        child<QComboBox>("SendPortCB")->setCurrentIndex(3);
        QCOMPARE(OptionMdl->CurrentSendPort, 3);
        OptionMdl->CurrentSendPort = 0; // another window sent on port 0 meanwhile

        chooseKind(QStringLiteral(u"学習リモコン送信"));
        QCOMPARE(visibleGroup(), child("GroupBuffalo"));
        // The memo was メモ when the window opened. Coming back to this kind clears it, while the
        // rows and the checked StillStop box survive the round trip.
        QCOMPARE(child<QLineEdit>("MemoEdit")->text(), QString());
        QCOMPARE(list()->RowCount(), 1);
        QVERIFY(child<QCheckBox>("StillStop")->isChecked());
        // Picking the kind writes the shown port into the option module again. Without that, a
        // test send would still go out on port 0, set above.
        QCOMPARE(OptionMdl->CurrentSendPort, 3);

        chooseKind(QStringLiteral(u"パネル切替"));
        QCOMPARE(visibleGroup(), child("GroupPanel"));
        auto* prompt = child<QLabel>("PanelFileName");
        QCOMPARE(prompt->text(), QStringLiteral(u"パネル名の最後の１文字を入れてください"));
        QCOMPARE(prompt->palette().color(QPalette::WindowText), QColor(Qt::red));
        type("PanelName", QStringLiteral("b"));
        // The work folder holds no table file for "b" here, so the line gets the ending that says
        // so. Black instead of red shows that this is information and not a missing entry.
        QCOMPARE(prompt->text(), QStringLiteral(u"機器操作b.tbl　に切り替える（まだありません）"));
        QCOMPARE(prompt->palette().color(QPalette::WindowText), QColor(Qt::black));

        chooseKind(QStringLiteral(u"閉じる"));
        QCOMPARE(visibleGroup(), nullptr);
        // Kinds, fields, port and checks have all been changed by now, yet the cell is as it was,
        // because the window works on its own controls until registration.
        QCOMPARE(describe(b), before); // nothing reaches the cell before "登録"
    }

    void panelSwitchLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing"); // a table file in the work folder, or none
        QTest::addColumn<QString>("line");
        const QString b = QStringLiteral(u"機器操作B.tbl");
        QTest::newRow("made") << "B" << b << QStringLiteral(u"機器操作B.tbl　に切り替える");
        // The file on disk ends in B and the user types b: it counts as made, also where the file
        // system itself tells the letters apart. The line still shows the letter as it was typed.
        QTest::newRow("made, other letter case")
            << "b" << b << QStringLiteral(u"機器操作b.tbl　に切り替える");
        QTest::newRow("full-width, made")
            << QStringLiteral(u"Ｂ") << b << QStringLiteral(u"機器操作B.tbl　に切り替える");
        QTest::newRow("not made yet")
            << "Z" << b << QStringLiteral(u"機器操作Z.tbl　に切り替える（まだありません）");
        // The slash at the end tells the test to make a folder instead of a file. A folder of the
        // right name does not count as a table file.
        QTest::newRow("a folder of that name")
            << "C" << QStringLiteral(u"機器操作C.tbl/")
            << QStringLiteral(u"機器操作C.tbl　に切り替える（まだありません）");
    }

    // The line under the panel code says which table file the switch opens, and whether it
    // is there yet; a switch to a panel not made yet stays allowed.
    void panelSwitchLine() {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(QString, line);
        const QString work = kiki::folders::workFolder();
        // mkpath() also succeeds when the folder is already there, so this works whether or not
        // the fixture has made it.
        QVERIFY(QDir().mkpath(work));
        if (existing.endsWith(u'/')) {
            QVERIFY(QDir(work).mkpath(existing));
        } else {
            QFile table(QDir(work).filePath(existing));
            // Opening for writing creates an empty file, which is enough because the line depends
            // on the file being there and not on its contents. The file is closed at the end of
            // the block, before the editor looks for it.
            QVERIFY(table.open(QIODevice::WriteOnly));
        }
        CButtonInfo b = cell("    ", 0);
        open(b);
        chooseKind(QStringLiteral(u"パネル切替"));
        type("PanelName", typed);
        QCOMPARE(child<QLabel>("PanelFileName")->text(), line);
        QVERIFY(registerCommand());
        // The letter is stored in its narrow form: a full-width Ｂ becomes "GB". Only the first two
        // bytes are compared, as the rest is padding.
        QCOMPARE(QByteArray(b.Code.data(), 2), "G" + kiki::foldedWidth(typed).toLatin1());
        QVERIFY(messages->shown().empty());
    }

    void deleteAll_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::newRow("one code, yes")
            << 1 << true << QStringLiteral(u"このデータを削除しても良いですか？");
        QTest::newRow("three codes, yes")
            << 3 << true << QStringLiteral(u"これら全てのデータを削除しても良いですか？");
        QTest::newRow("three codes, no")
            << 3 << false << QStringLiteral(u"これら全てのデータを削除しても良いですか？");
        QTest::newRow("no code: no question") << 0 << true << QString();
    }

    void deleteAll() {
        QFETCH(int, rows);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        CButtonInfo b = cell("    ", 0);
        open(b);
        chooseKind(QStringLiteral(u"学習リモコン送信"));
        for (int i = 0; i < rows; ++i) {
            list()->AddRow(codeText(i));
        }
        // An answer is queued in the case without rows as well. No question may come there, which
        // the check for an empty message list makes sure of.
        messages->queueAnswer(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        click("AllDelete");
        if (question.isEmpty()) {
            QVERIFY(messages->shown().empty());
        } else {
            QCOMPARE(messages->shown().size(), size_t(1));
            QCOMPARE(messages->shown()[0].text, question);
            QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"注意"));
            QCOMPARE(messages->shown()[0].kind, MessageBox::Kind::Question);
        }
        QCOMPARE(list()->RowCount(), yes ? 0 : rows);
        // NextButton needs at least two codes, so it remains enabled only in the row where three
        // codes are kept by answering No.
        QCOMPARE(optionsEnabled()[2], !yes && rows >= 2);
    }

    // "リモコン学習追加" appends what the unit learned; a failed learn adds nothing, and a
    // full list takes no more.
    void learnAndAdd() {
        kiki::test::SimProcess sim({"--learn-delay", "100"});
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        CButtonInfo b = cell("    ", 0);
        open(b);
        chooseKind(QStringLiteral(u"学習リモコン送信"));
        click("AddRemokon");
        // The row can be checked straight after the click because the click returns only when the
        // learn has ended. The simulator hands out the code that codeText(0) builds.
        QCOMPARE(list()->RowCount(), 1);
        QCOMPARE(QString::fromStdString(list()->RowAt(0)->CodeText()),
                 QString::fromStdString(codeText(0)));
        QCOMPARE(rowMemo(0)->text(), QString());
        QCOMPARE(optionsEnabled(), (std::vector<bool>{true, true, false}));

        // A port that does not exist makes the next learn fail at opening. The row count has to
        // stay at 1, so a failed learn leaves no empty row behind.
        OptionMdl->RemoconPort = kiki::test::MissingCom;
        click("AddRemokon");
        QCOMPARE(list()->RowCount(), 1);
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"リモコンポートが開けません")});

        // Nine codes fill a cell: the button is off and says why; nothing is learned to be
        // thrown away. A row deleted makes room again.
        OptionMdl->RemoconPort = kiki::test::RemoconCom;
        messages->clear();
        // One row is there from the first learn, so adding eight more makes nine.
        for (int i = 1; i < 9; ++i) {
            list()->AddRow(codeText(i));
        }
        auto* add = form->findChild<QPushButton*>(QStringLiteral("AddRemokon"));
        QCOMPARE(list()->RowCount(), 9);
        QVERIFY(!add->isEnabled());
        QVERIFY2(add->toolTip().contains(QStringLiteral(u"9個まで")), qPrintable(add->toolTip()));
        // AddRow() refuses by returning null when the list is full, so callers that use the new
        // row have to check for it. The disabled button is the guard for the user, this is the one
        // for code.
        QVERIFY(list()->AddRow(codeText(9)) == nullptr);
        click("AddRemokon");
        QCOMPARE(list()->RowCount(), 9);
        QVERIFY(messages->shown().empty());
        // Deleting row 8, the last of the nine, makes room, and the newly learned code is appended
        // in the same place. The button and its tool tip have to follow each change in the number
        // of rows.
        list()->DeleteRowAt(8);
        QVERIFY(add->isEnabled());
        QVERIFY(add->toolTip().isEmpty());
        click("AddRemokon");
        QCOMPARE(list()->RowCount(), 9);
        QCOMPARE(QString::fromStdString(list()->RowAt(8)->CodeText()),
                 QString::fromStdString(codeText(0)));
    }

    // Every refusal: a warning "警告" that says what is wrong, the window stays open, the
    // cell is untouched.
    void refusals_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("codeLength");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("rowMemo");
        QTest::addColumn<QString>("warning");

        // 480 is the length of a whole codeText(), so substr() with this value cuts nothing off
        // and the row under test fails for its own reason alone.
        const int full = 480;
        QTest::newRow("no code") << 0 << 0 << full << ""
                                 << "" << QStringLiteral(u"リモコン送信データがありません");
        // Two rows are used so that the short code is in the second one: a first row in order must
        // not hide it. 49 bytes is one below the least accepted length, which limitsAreExact
        // registers with 50.
        QTest::newRow("code of 49 bytes")
            << 0 << 2 << 49 << ""
            << "" << QStringLiteral(u"送信データが学習されていないものがあります。");
        // The two-character key runs up to "9F", which is 159, so index 160 is the first cell that
        // cannot hold a learned-remote command.
        QTest::newRow("index 160 has no key") << 160 << 1 << full << ""
                                              << "" << QStringLiteral(u"160");
        QTest::newRow("line break in the memo") << 0 << 1 << full << "a\nb"
                                                << "" << QStringLiteral(u"メモに改行");
        QTest::newRow("carriage return in a row memo")
            << 0 << 1 << full << ""
            << "a\rb" << QStringLiteral(u"1番目のデータのメモに改行");
        QTest::newRow("TAB in a row memo")
            << 0 << 1 << full << ""
            << "a\tb" << QStringLiteral(u"1番目のデータのメモにタブ");
        QTest::newRow("row memo begins with an apostrophe")
            << 0 << 1 << full << ""
            << "'a" << QStringLiteral(u"1番目のデータのメモを「'」や「SendPort」で始める");
        QTest::newRow("row memo begins with SendPort")
            << 0 << 1 << full << ""
            << "SendPort" << QStringLiteral(u"1番目のデータのメモを「'」や「SendPort」で始める");
        QTest::newRow("memo outside code page 932")
            << 0 << 1 << full << QStringLiteral(u"a☃b") << ""
            << QStringLiteral(u"メモに、パネルファイルに書けない文字があります：☃");
        // The smiley takes two UTF-16 units in a QString. The message has to name it as one
        // character and not as two halves, next to the é that also has no place in the code page.
        QTest::newRow("row memo outside code page 932")
            << 0 << 1 << full << "" << QStringLiteral(u"é😀")
            << QStringLiteral(u"1番目のデータのメモに、パネルファイルに書けない文字があります：é😀");
        QTest::newRow("memo of 991 bytes")
            << 0 << 1 << full << QString(991, u'm') << ""
            << QStringLiteral(u"メモが長すぎます（991バイト）。990バイトまで");
        QTest::newRow("row memo of 511 bytes")
            << 0 << 1 << full << "" << QString(511, u'r')
            << QStringLiteral(u"1番目のデータのメモが長すぎます（511バイト）。510バイトまで");
        // 256 characters look short against a limit of 510, but each takes two bytes in code page
        // 932, giving 512. The limit is measured after conversion.
        QTest::newRow("row memo of 256 double-byte characters")
            << 0 << 1 << full << "" << QString(256, QChar(0x8868))
            << QStringLiteral(u"1番目のデータのメモが長すぎます（512バイト）");
    }

    void refusals() {
        QFETCH(int, index);
        QFETCH(int, rows);
        QFETCH(int, codeLength);
        QFETCH(QString, memo);
        QFETCH(QString, rowMemo);
        QFETCH(QString, warning);

        CButtonInfo b = cell("X1 &", index);
        b.Memo = "kept";
        const QString before = describe(b);
        open(b);
        chooseKind(QStringLiteral(u"学習リモコン送信"));
        for (int i = 0; i < rows; ++i) {
            // Only the last row is cut to codeLength; the rows before it get a whole code.
            list()->AddRow(i == rows - 1 ? codeText(i).substr(0, size_t(codeLength)) : codeText(i));
        }
        child<QLineEdit>("MemoEdit")->setText(memo);
        if (rows > 0) {
            // The QString rowMemo fetched above hides the method of the same name, so the call
            // needs this->.
            this->rowMemo(0)->setText(rowMemo);
        }
        QVERIFY(!registerCommand());
        QVERIFY(form->isVisible());
        QCOMPARE(describe(b), before);
        // Exactly one message: registration stops at the first fault it finds and does not list
        // several in a row.
        QCOMPARE(messages->shown().size(), size_t(1));
        QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
        QCOMPARE(messages->shown()[0].kind, MessageBox::Kind::Warning);
        QVERIFY2(messages->shown()[0].text.contains(warning),
                 qPrintable(messages->shown()[0].text));
    }

    // The limits are exact: one byte less than a refusal registers.
    void limitsAreExact() {
        // Index 159 is the highest that has a key, so this one cell sits at the limit of index,
        // number of codes, code length and both memo lengths at once.
        CButtonInfo b = cell("    ", 159);
        open(b);
        chooseKind(QStringLiteral(u"学習リモコン送信"));
        for (int i = 0; i < 8; ++i) {
            list()->AddRow(codeText(i));
        }
        // The ninth code has 50 bytes, the shortest accepted; 49 is refused in refusals.
        list()->AddRow(codeText(8).substr(0, 50));
        type("MemoEdit", QString(990, u'm'));
        // 255 characters of two bytes each make 510 bytes, the most a row memo may have.
        rowMemo(0)->setText(QString(255, QChar(0x8868)));
        QVERIFY(registerCommand());
        QCOMPARE(b.CodeCount, 9);
        QCOMPARE(b.Memo.size(), size_t(990));
        // The longest text of a row is its memo, the TAB and a whole code: 510 + 1 + 480 = 991
        // bytes.
        QCOMPARE(b.Texts[0].size(), size_t(510 + 1 + 480));
        // The ninth row was given no memo, yet its text still begins with a TAB. Without it the
        // code would be read back as a memo.
        QCOMPARE(QByteArray::fromStdString(b.Texts[8]),
                 "\t" + QByteArray::fromStdString(codeText(8).substr(0, 50)));
    }

    void externalProgramRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("line break") << "a\nb" << QStringLiteral(u"外部プログラムのコマンドに改行");
        QTest::newRow("outside code page 932")
            << QStringLiteral(u"run ☃")
            << QStringLiteral(
                   u"外部プログラムのコマンドに、パネルファイルに書けない文字があります：☃");
        QTest::newRow("997 bytes")
            << QString(997, u'c')
            << QStringLiteral(u"外部プログラムのコマンドが長すぎます（997バイト）。996バイトまで");
    }

    void externalProgramRefusals() {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        CButtonInfo b = cell("X1 &", 0);
        const QString before = describe(b);
        open(b);
        chooseKind(QStringLiteral(u"外部プログラムの実行"));
        // Here setText() replaces the whole content, line break included, so the refusal at
        // registration is what gets tested.
        child<QLineEdit>("GaibuCommand")->setText(typed);
        QVERIFY(!registerCommand());
        QCOMPARE(describe(b), before);
        QCOMPARE(messages->texts().size(), size_t(1));
        QVERIFY2(messages->texts()[0].contains(warning), qPrintable(messages->texts()[0]));
        QCOMPARE(form->focusWidget(), child("GaibuCommand"));
    }

    void controlCharacters_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: stored as typed
        // The string is put together from pieces around QChar(0). A QString carries its own
        // length, so the NUL is a real character in the middle and does not end the text.
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        struct Row {
            const char* name;
            const char* field;
            QString typed;
            QString refusal;
        };
        // TAB is accepted in the cell memo and the command line but refused in a row memo, because
        // there the first TAB separates memo from code and another would move the border. A blank
        // (U+0020) and DEL (U+007F) lie outside the range below U+0020 and pass.
        const Row rows[] = {
            {"NUL in the memo", "MemoEdit", nul, QStringLiteral(u"メモに制御文字（U+0000）は")},
            {"Ctrl-Z in the memo", "MemoEdit", QStringLiteral(u"電源\u001A"),
             QStringLiteral(u"メモに制御文字（U+001A）は")},
            {"ESC in a row memo", "row", QStringLiteral(u"\u001Bx"),
             QStringLiteral(u"1番目のデータのメモに制御文字（U+001B）は")},
            {"U+001F in a row memo", "row", QStringLiteral(u"x\u001F"),
             QStringLiteral(u"1番目のデータのメモに制御文字（U+001F）は")},
            {"TAB in a row memo", "row", QStringLiteral(u"x\ty"),
             QStringLiteral(u"1番目のデータのメモにタブは")},
            {"NUL in the command line", "GaibuCommand", QStringLiteral("run ") + nul,
             QStringLiteral(u"外部プログラムのコマンドに制御文字（U+0000）は")},
            {"Ctrl-Z in the command line", "GaibuCommand", QStringLiteral(u"run\u001A"),
             QStringLiteral(u"外部プログラムのコマンドに制御文字（U+001A）は")},
            {"TAB in the memo is kept", "MemoEdit", QStringLiteral(u"a\tb"), ""},
            {"TAB in the command line is kept", "GaibuCommand", QStringLiteral(u"run\tx"), ""},
            {"space and DEL are no control characters", "MemoEdit", QStringLiteral(u" a\u007F"),
             ""},
        };
        for (const Row& r : rows) {
            QTest::newRow(r.name) << QString::fromLatin1(r.field) << r.typed << r.refusal;
        }
    }

    // Below U+0020 only TAB passes, and only where the file's line can hold it: a NUL or a
    // Ctrl-Z in the table file may end the host's reading of it.
    void controlCharacters() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        CButtonInfo b = learnedCell("00  ", 0, "m", 0, {"x\t" + codeText(1)});
        const QString before = describe(b);
        open(b);
        if (field == QStringLiteral("GaibuCommand")) {
            chooseKind(QStringLiteral(u"外部プログラムの実行"));
        }
        // "row" is a mark used by this table and not an object name; it stands for the memo field
        // of the first row.
        QLineEdit* edit =
            field == QStringLiteral("row") ? rowMemo(0) : child<QLineEdit>(qPrintable(field));
        edit->setText(typed); // a paste
        QCOMPARE(registerCommand(), refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(describe(b), before);
            QCOMPARE(messages->texts().size(), size_t(1));
            QVERIFY2(messages->texts()[0].contains(refusal), qPrintable(messages->texts()[0]));
            QCOMPARE(form->focusWidget(), edit);
            return;
        }
        const std::string stored =
            field == QStringLiteral("GaibuCommand") ? b.GetGaibuCommand() : b.Memo;
        // fromStdString() decodes UTF-8 while the cell holds code page 932. That works here
        // because the accepted rows contain ASCII characters alone, which are the same bytes in
        // both.
        QCOMPARE(QString::fromStdString(stored), typed);
    }

    void sixtyTwoExternalPrograms_data() {
        QTest::addColumn<int>("others");
        QTest::addColumn<bool>("cellIsExternal");
        QTest::addColumn<bool>("accepted");
        // The edited cell counts too: 61 others and this one make 62, which fits, while 62 others
        // and this one make 63. A cell that is already an external program must not be counted
        // twice, or registering one of 62 again would be refused.
        QTest::newRow("62nd") << 61 << false << true;
        QTest::newRow("63rd") << 62 << false << false;
        QTest::newRow("one of 62, registered again") << 61 << true << true;
        QTest::newRow("one of 63 already") << 62 << true << false;
    }

    // A panel's external-program cells each need one of 62 key letters: the 63rd is
    // refused when it is registered, not when the panel is saved.
    void sixtyTwoExternalPrograms() {
        QFETCH(int, others);
        QFETCH(bool, cellIsExternal);
        QFETCH(bool, accepted);
        kiki::panel::CPanelTable table;
        table.Columns = 10;
        table.Rows = 7;
        table.Buttons.resize(70);
        for (int i = 0; i < 70; ++i) {
            // The others fill the table from index 0, so with at most 62 of them they stay clear
            // of cell 69, the one being edited.
            table.Buttons[size_t(i)].SetCode({i < others ? 'R' : ' ', ' ', ' ', ' '}, i);
        }
        // This is a reference into the table's own buttons, so registering changes the table in
        // place. The vector must not be resized from here on, as that would leave the reference
        // dangling.
        CButtonInfo& b = table.GetButton(69);
        b.PutCode({cellIsExternal ? 'R' : ' ', ' ', ' ', ' '});
        b.SetGaibuCommand("old");
        const QString before = describe(b);
        open(b, &table);
        chooseKind(QStringLiteral(u"外部プログラムの実行"));
        type("GaibuCommand", QStringLiteral("run"));
        QCOMPARE(registerCommand(), accepted);
        if (accepted) {
            QVERIFY(messages->shown().empty());
            QCOMPARE(b.GetGaibuCommand(), std::string("run"));
        } else {
            // The whole text is compared with the function that supplies it, so the wording here
            // follows a change made there.
            QCOMPARE(messages->texts(),
                     std::vector<QString>{kiki::panel::tooManyExternalProgramsText()});
            QCOMPARE(describe(b), before);
        }
    }

    // A row stored without a TAB has a memo and no code: it cannot be registered until it
    // is learned again or deleted.
    void rowWithoutCodeMustBeMended() {
        CButtonInfo b = learnedCell("00  ", 0, "", 0, {"no code here", "a\t" + codeText(1)});
        open(b);
        QVERIFY(!registerCommand());
        QCOMPARE(messages->texts(), std::vector<QString>{QStringLiteral(
                                        u"送信データが学習されていないものがあります。")});
        // Deleting a row through its own button asks first, so the answer has to be queued before
        // the click.
        messages->queueAnswer(MessageBox::Answer::Yes);
        QTest::mouseClick(list()->RowAt(0)->findChild<QPushButton*>(QStringLiteral("DelButton")),
                          Qt::LeftButton);
        QVERIFY(registerCommand());
        // The remaining row moves up to the first place, and the count is written from the rows
        // now listed and not from the cell as it was loaded.
        QCOMPARE(b.CodeCount, 1);
        QCOMPARE(b.Texts[0], "a\t" + codeText(1));
    }

    void cancel_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("questions");
        QTest::newRow("中止, changed, yes") << "yes" << true << 1;
        QTest::newRow("中止, changed, no") << "no" << false << 1;
        QTest::newRow("中止, nothing changed") << "unchanged" << true << 0;
    }

    // "中止" asks when something was changed; Yes gives Cancel and leaves the cell as it was.
    void cancel() {
        QFETCH(QString, how);
        QFETCH(bool, closed);
        QFETCH(int, questions);
        CButtonInfo b = cell("X3 &", 0);
        const QString before = describe(b);
        open(b);
        if (how != "unchanged") {
            type("RelayNumber", QStringLiteral("9"));
            // The answer has to be waiting before 中止 is clicked, since the question is asked and
            // answered within that click.
            messages->queueAnswer(how == "yes" ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        }
        click("TyuusiButton");
        QCOMPARE(!form->isVisible(), closed);
        // In the row answered with No the window is still open, and result() is Rejected simply
        // because that is its starting value. Whether the window closed is settled by the
        // isVisible() check above.
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(describe(b), before);
        QCOMPARE(int(messages->shown().size()), questions);
        if (questions > 0) {
            QCOMPARE(messages->shown()[0].text, QStringLiteral(u"キャンセルしても良いですか？"));
            QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"注意"));
        }
    }

    void closeBox_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("byButton");
        const char* rows[][2] = {
            {"nothing", "no"},    {"typed and typed back", "no"}, {"kind", "yes"},
            {"cell memo", "yes"}, {"output port", "yes"},         {"option box", "yes"},
            {"row memo", "yes"},  {"row deleted", "yes"},         {"row learned", "yes"},
        };
        // Each change is tried with both ways out, since the two have to follow the same rule.
        // That makes 18 rows from the nine changes.
        for (const bool byButton : {false, true}) {
            for (const auto& r : rows) {
                QTest::addRow("%s, %s", byButton ? "中止" : "close box", r[0])
                    << QString::fromLatin1(r[0]) << (qstrcmp(r[1], "yes") == 0) << byButton;
            }
        }
    }

    // The close box and 中止 ask "キャンセルしても良いですか？" only when something was
    // changed since the window opened (a change typed back counts as none); No keeps the
    // window and its changes.
    void closeBox() {
        QFETCH(QString, change);
        QFETCH(bool, asked);
        QFETCH(bool, byButton);
        // Two rows are stored so that the NextButton box is enabled and can be clicked, and so
        // that a row is left after one is deleted.
        CButtonInfo b =
            learnedCell("00  ", 0, sj("テレビ"), 1, {"a\t" + codeText(1), "b\t" + codeText(2)});
        const QString before = describe(b);
        open(b);
        if (change == "typed and typed back") {
            type("MemoEdit", QStringLiteral("x"));
            // The second entry restores the stored memo. No question may follow, so the window has
            // to compare its present state with the opening one; noting that a key was pressed
            // would not do.
            type("MemoEdit", QStringLiteral(u"テレビ"));
        } else if (change == "kind") {
            chooseKind(QStringLiteral(u"閉じる"));
        } else if (change == "cell memo") {
            type("MemoEdit", QStringLiteral("x"));
        } else if (change == "output port") {
            child<QComboBox>("SendPortCB")->setCurrentIndex(2);
        } else if (change == "option box") {
            click("NextButton");
        } else if (change == "row memo") {
            rowMemo(1)->setText(QStringLiteral("c"));
        } else if (change == "row deleted") {
            list()->DeleteRowAt(0);
        } else if (change == "row learned") {
            list()->AddRow(codeText(3));
        }
        // The same window is tried twice, first with No and then with Yes. If nothing was changed
        // it closes in the first round and the loop ends there. If something was, the second round
        // also shows that the question comes again after a No, so the changes were not forgotten.
        for (const bool yes : {false, true}) {
            // Clearing the record lets each round be compared with its own question alone.
            messages->clear();
            messages->queueAnswer(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
            if (byButton) {
                click("TyuusiButton");
            } else {
                form->close();
            }
            const bool closed = !asked || yes;
            QCOMPARE(form->isVisible(), !closed);
            QCOMPARE(messages->texts(),
                     asked ? std::vector<QString>{QStringLiteral(u"キャンセルしても良いですか？")}
                           : std::vector<QString>{});
            if (asked) {
                QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"注意"));
            }
            if (closed) {
                break;
            }
        }
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(describe(b), before);
    }

    void keysDoNothing_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        for (const char* field : {"MemoEdit", "row", "SendPortCB", "Command", "RelayNumber",
                                  "PanelName", "GaibuCommand"}) {
            // Both Enter keys are tried, as Qt reports the one on the number pad as Key_Enter and
            // the main one as Key_Return. A dialog with a default button reacts to either.
            for (const auto& [name, key] :
                 {std::pair{"Escape", Qt::Key_Escape}, std::pair{"Enter", Qt::Key_Enter},
                  std::pair{"Return", Qt::Key_Return}}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 in %2").arg(name, field)))
                    << QString::fromLatin1(field) << int(key);
            }
        }
    }

    // Escape and Enter in any field neither close the window nor act: learned codes,
    // memos and options typed so far stay.
    void keysDoNothing() {
        QFETCH(QString, field);
        QFETCH(int, key);
        CButtonInfo b = learnedCell("00  ", 0, "m", 0, {"a\t" + codeText(1)});
        const QString before = describe(b);
        open(b);
        form->activateWindow();
        // A field in a hidden group could not take the focus, so its kind is picked first. For the
        // other fields the string is empty: the stored cell already shows the learned-remote
        // group.
        const QString kind = field == "RelayNumber" ? QStringLiteral(u"リレー")
                             : field == "PanelName" ? QStringLiteral(u"パネル切替")
                             : field == "GaibuCommand" ? QStringLiteral(u"外部プログラムの実行")
                                                       : QString();
        if (!kind.isEmpty()) {
            chooseKind(kind);
        }
        QWidget* target = field == "row" ? rowMemo(0) : child(qPrintable(field));
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        // Events that the key press left in the queue are carried out before the checks, so a
        // close or a dialog that comes with a delay is not missed.
        QCoreApplication::processEvents();
        QVERIFY(form->isVisible());
        // No modal widget, or the form itself, is fine. Anything else would be a dialog that the
        // key had opened, for instance by pressing a default button.
        QVERIFY(QApplication::activeModalWidget() == nullptr ||
                QApplication::activeModalWidget() == form.get());
        QVERIFY(messages->shown().empty());
        QCOMPARE(list()->RowCount(), 1);
        QCOMPARE(describe(b), before);
    }

    void closeAskedDuringATest_data() {
        // The words in the "how" column are taken apart by the test: "register", "close" and
        // "escape" are looked for at the start, "cancel" anywhere, and "yes" at the end. A new row
        // has to be worded to fit.
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QStringList>("shown");
        const QString commError = QStringLiteral(u"通信エラー");
        const QString question = QStringLiteral(u"キャンセルしても良いですか？");
        QTest::newRow("row test, 登録") << "row"
                                        << "register" << true << true << QStringList{commError};
        QTest::newRow("row test, 中止 yes")
            << "row"
            << "cancel yes" << true << false << QStringList{commError, question};
        QTest::newRow("row test, 中止 no")
            << "row"
            << "cancel no" << false << false << QStringList{commError, question};
        QTest::newRow("row test, close box yes")
            << "row"
            << "close yes" << true << false << QStringList{commError, question};
        QTest::newRow("row test, Escape") << "row"
                                          << "escape" << false << false << QStringList{commError};
        // The first request wins: 登録 is already waiting when 中止 is clicked, so the window closes
        // as registered and nothing is asked.
        QTest::newRow("row test, 登録 then 中止")
            << "row"
            << "register cancel" << true << true << QStringList{commError};
        // The test below the list says its failure as a row's test does.
        QTest::newRow("editor test, 登録") << "editor"
                                           << "register" << true << true << QStringList{commError};
        QTest::newRow("editor test, close box yes")
            << "editor"
            << "close yes" << true << false << QStringList{commError, question};
    }

    // A way out asked for while a test send waits keeps the window (and so the panel
    // editor under it) until the send has returned; then it is carried out.
    void closeAskedDuringATest() {
        QFETCH(QString, test);
        QFETCH(QString, how);
        QFETCH(bool, closed);
        QFETCH(bool, registered);
        QFETCH(QStringList, shown);
        // A simulator that does not reply keeps the test send waiting, which gives the timer below
        // its time window. It is also why 通信エラー appears in each row.
        kiki::test::SimProcess sim({"--mode", "silent"});
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        CButtonInfo b = learnedCell("00  ", 0, "old", 0, {"a\t" + codeText(1)});
        open(b);
        // A change is needed for 中止 and the close box to ask at all, and the new memo shows at the
        // end whether the cell was written.
        type("MemoEdit", QStringLiteral("new"));
        // Only the rows ending in "yes" queue an answer. The row with "no" relies on the recorded
        // message box not answering Yes by itself.
        if (how.endsWith(QStringLiteral("yes"))) {
            messages->queueAnswer(MessageBox::Answer::Yes);
        }
        bool shownDuring = false;
        bool acted = false;
        // The timer has to be started before the test button is clicked, since that click does not
        // return until the send has ended. It fires in the event loop that runs during the wait,
        // so the locals captured by reference are still alive. With the form as its context it
        // cannot fire after the form is gone.
        QTimer::singleShot(200, form.get(), [&] {
            acted = true;
            if (how.startsWith(QStringLiteral("register"))) {
                click("TourokuButton");
            }
            if (how.contains(QStringLiteral("cancel"))) {
                click("TyuusiButton");
            }
            if (how.startsWith(QStringLiteral("close"))) {
                form->close();
            }
            if (how == QStringLiteral("escape")) {
                QTest::keyClick(child("MemoEdit"), Qt::Key_Escape);
            }
            // This is read right after the request, inside the waiting send: the window must still
            // be there, because the code that waits will return into it.
            shownDuring = form->isVisible();
        });
        if (test == QStringLiteral("row")) {
            QTest::mouseClick(
                list()->RowAt(0)->findChild<QPushButton*>(QStringLiteral("TestButton")),
                Qt::LeftButton);
        } else {
            click("TestRemocon");
        }
        // Had the send ended before the 200 ms were up, the checks that follow would prove nothing
        // about a request made while waiting, so this has to hold first.
        QVERIFY(acted);
        QVERIFY(shownDuring);
        QCOMPARE(sim.remoconBytes(), QByteArray("74"));
        QCOMPARE(!form->isVisible(), closed);
        if (closed) {
            QCOMPARE(form->result(), registered ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
        QCOMPARE(b.Memo, std::string(registered ? "new" : "old"));
        QStringList texts;
        for (const QString& t : messages->texts()) {
            texts << t;
        }
        // The order matters as much as the texts. The communication error comes before the
        // question, which shows that the request was put off until the send had returned.
        QCOMPARE(texts, shown);
    }

    // The panel editor's road through a test send: 登録 while the send waits, then clicks
    // on the panel editor (another cell, キャンセル). They wait for the command editor, which
    // closes once the send has returned: no second command editor, and the registration
    // counts as a change that キャンセル asks about.
    void registerDuringATestReachesThePanelEditor() {
        kiki::test::SimProcess sim({"--mode", "silent"});
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        const QString folder = home.documents();
        // The picture is 80 by 30 pixels for two cells of 40 by 30. Cell 0 covers x from 0 to 39
        // and cell 1 from 40 to 79, so the points (20, 15) and (60, 15) used below lie in the
        // middle of one cell each.
        QImage white(80, 30, QImage::Format_RGB32);
        white.fill(Qt::white);
        QFile bmp(QDir(folder).filePath(QStringLiteral("p.bmp")));
        QVERIFY(bmp.open(QIODevice::WriteOnly));
        bmp.write(kiki::panel::bmpFileBytes(white));
        bmp.close();
        kiki::panel::CPanelTable table;
        table.Folder = kiki::folders::toPath(folder);
        table.BitmapName = "p.bmp";
        table.ButtonWidth = 40;
        table.ButtonHeight = 30;
        table.Columns = 2;
        table.Rows = 1;
        table.Buttons = {learnedCell("00  ", 0, "old", 0, {"a\t" + codeText(1)}), cell("    ", 1)};

        TPanelEditFm panel(nullptr);
        // The registered memo is read back from this table later, so the panel editor works on it
        // directly. The table is declared before the panel and is therefore destroyed after it.
        QVERIFY(panel.Bind(table));
        panel.show();
        // The mouse events below are sent to the native window, so it has to be on the screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWidget* picture = panel.PictureWidget();
        QTest::mouseMove(panel.windowHandle(), picture->mapTo(&panel, QPoint(20, 15)));
        // The move arrives through the event loop, so the index under the mouse is waited for and
        // not read at once.
        QTRY_COMPARE(panel.HoverIndex(), 0);

        // The counter has to be in place before the first click on the panel, so that the wanted
        // editor is counted as well. The result is then exactly 1.
        EditorShowCounter editors;
        bool editorShownDuring = false;
        bool panelShownDuring = false;
        // The callback has to be set before the click on the picture further down, because that
        // click opens the command editor as a modal window and returns only when it has closed.
        kiki::test::onModal([&](QWidget* modal) {
            auto* editor = qobject_cast<TEditCommandFm*>(modal);
            // Inside the lambda QVERIFY leaves just the lambda. The flags set during the send stay
            // false then, and the checks after the click fail too.
            QVERIFY(editor != nullptr);
            auto* memo = editor->findChild<QLineEdit*>(QStringLiteral("MemoEdit"));
            memo->setText(QStringLiteral("new"));
            // The timer runs out while the click on TestButton below is waiting for its reply. The
            // editor pointer is captured by value because it is a local of the surrounding
            // callback.
            QTimer::singleShot(200, editor, [&, editor] {
                QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("TourokuButton")),
                                  Qt::LeftButton);
                // As the user clicks: through the window system, where a modal window
                // blocks the windows under it.
                QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {},
                                  picture->mapTo(&panel, QPoint(60, 15)));
                auto* cancel = panel.findChild<QPushButton*>(QStringLiteral("TyuusiButton"));
                QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {},
                                  cancel->mapTo(&panel, cancel->rect().center()));
                // Read after all three clicks: 登録 has been asked for and both clicks on the panel
                // editor have been sent, yet both windows must still be open.
                editorShownDuring = editor->isVisible();
                panelShownDuring = panel.isVisible();
            });
            auto* rows = editor->findChild<TRemoconBaseFr*>(QStringLiteral("RemoconBaseFrame"));
            QTest::mouseClick(rows->RowAt(0)->findChild<QPushButton*>(QStringLiteral("TestButton")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(20, 15));

        QVERIFY(editorShownDuring);
        QVERIFY(panelShownDuring);
        // A second show would mean that the click on cell 1 had got through to the panel editor
        // and opened another command editor.
        QCOMPARE(editors.count, 1);
        QVERIFY(panel.isVisible());
        QVERIFY(panel.IsModified());
        QCOMPARE(table.Buttons[0].Memo, std::string("new"));
        QCOMPARE(messages->texts(), std::vector<QString>{QStringLiteral(u"通信エラー")});
        // キャンセル now asks; No keeps the registered cell.
        panel.close();
        // No answer was queued for this question, so the recorded box has to answer something
        // other than Yes for the panel to stay open.
        QVERIFY(panel.isVisible());
        QCOMPARE(messages->texts().back(), QStringLiteral(u"キャンセルして良いですか？"));
    }

    // The panel editor's way: exec() gives Accepted exactly when a command was registered.
    void execResult() {
        for (const bool registering : {true, false}) {
            CButtonInfo b = cell("    ", 0);
            // This editor is made by the test itself and loaded with LoadCell(), not through the
            // fixture, so that exec() can run as a caller would run it.
            TEditCommandFm ed(nullptr);
            ed.LoadCell(b);
            // The callback is set before exec(), which does not return until the window is closed.
            // The flag is captured by value, so the lambda does not refer to the loop variable.
            kiki::test::onModal([registering](QWidget* w) {
                auto* button = w->findChild<QPushButton*>(
                    registering ? QStringLiteral("TourokuButton") : QStringLiteral("TyuusiButton"));
                QTest::mouseClick(button, Qt::LeftButton);
            });
            messages->queueAnswer(MessageBox::Answer::Yes);
            QCOMPARE(ed.exec(), registering ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
    }

    void relayTest_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("board");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("status"); // the line under the ways out, without its time
        // The expected bytes follow from the row data. A toggle sends the relay number itself, so
        // 31 is 1F. One second adds hex 20: relay 7 gives 27, relay 15 gives 2F and relay 0 gives
        // 20.
        QTest::newRow("relay 7, one second")
            << "7"
            << "RelayAction0" << true << QByteArray("27") << QStringList()
            << QStringLiteral(u"リレー7を１秒間ONにしました");
        QTest::newRow("relay 7, toggle")
            << "7"
            << "RelayAction1" << true << QByteArray("07") << QStringList()
            << QStringLiteral(u"リレー7を切り替えました");
        // Until clicked is made of two toggles, 07 and 07, with the message box between them: the
        // first switches the relay over, and closing the box sends the second, which puts it back.
        QTest::newRow("relay 7, until clicked")
            << "7"
            << "RelayAction2" << true << QByteArray("0707")
            << QStringList{QStringLiteral(u"クリックすると停止")}
            << QStringLiteral(u"リレー7を切り替えて、元に戻しました");
        QTest::newRow("relay 15, one second")
            << "15"
            << "RelayAction0" << true << QByteArray("2F") << QStringList()
            << QStringLiteral(u"リレー15を１秒間ONにしました");
        QTest::newRow("relay 31, toggle")
            << "31"
            << "RelayAction1" << true << QByteArray("1F") << QStringList()
            << QStringLiteral(u"リレー31を切り替えました");
        const QStringList refused{
            QStringLiteral(u"リレー番号が不正です。リレー番号は0～31の数字で入力してください")};
        QTest::newRow("relay 32") << "32"
                                  << "RelayAction1" << true << QByteArray() << refused << QString();
        QTest::newRow("letters") << "ab"
                                 << "RelayAction1" << true << QByteArray() << refused << QString();
        QTest::newRow("full-width ３, one second")
            << QStringLiteral(u"３") << "RelayAction0" << true << QByteArray("23") << QStringList()
            << QStringLiteral(u"リレー3を１秒間ONにしました");
        QTest::newRow("empty is relay 0")
            << ""
            << "RelayAction0" << true << QByteArray("20") << QStringList()
            << QStringLiteral(u"リレー0を１秒間ONにしました");
        // When the port cannot be opened, the box that offers to stop must not appear, since
        // nothing was switched.
        QTest::newRow("no board, until clicked")
            << "7"
            << "RelayAction2" << false << QByteArray()
            << QStringList{QStringLiteral(u"通信ポートが開けません")} << QString();
    }

    // "テスト" of the relay group sends what the window shows to the board.
    void relayTest() {
        QFETCH(QString, number);
        QFETCH(QString, item);
        QFETCH(bool, board);
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, shown);
        QFETCH(QString, status);
        kiki::test::SimProcess sim;
        QVERIFY(sim.ready());
        kiki::test::useSimulator(home, sim);
        if (!board) {
            OptionMdl->RelayPort = kiki::test::MissingCom;
        }
        CButtonInfo b = cell("X0  ", 0);
        const QString before = describe(b);
        open(b);
        // The test button reads the fields as they stand now, so number and action are set first.
        // The cell itself still says relay 0 with toggle, and bytes for that would show that the
        // stored cell had been sent.
        type("RelayNumber", number);
        click(qPrintable(item));
        click("RelayTestButton");
        QCOMPARE(sim.relayBytesAtLeast(int(sent.size())), sent);
        QStringList texts;
        for (const auto& s : messages->shown()) {
            texts << s.text;
        }
        QCOMPARE(texts, shown);
        // A test that worked says so, for a screen reader too; a failure only in its box.
        auto* line = child<QLabel>("TestStatus");
        if (status.isEmpty()) {
            QCOMPARE(line->text(), QString());
        } else {
            // The expected text goes into the pattern unescaped, so a new status must not contain
            // characters with a meaning in regular expressions. The part after it accepts any time
            // written as hh:mm:ss.
            QVERIFY2(QRegularExpression(QStringLiteral("^%1 \\d\\d:\\d\\d:\\d\\d$").arg(status))
                         .match(line->text())
                         .hasMatch(),
                     qPrintable(line->text()));
            QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name),
                     line->text());
        }
        // Trying a relay is not registering it: the cell keeps "X0  " whatever number was tested.
        QCOMPARE(describe(b), before);
        QVERIFY(form->isVisible());
    }

    // Every edit can be found by its caption.
    void editsHaveNames() {
        // One code is stored so that the memo field of a row exists and is checked together with
        // the fixed fields.
        CButtonInfo b = learnedCell("00  ", 0, "", 0, {"a\t" + codeText(1)});
        open(b);
        // findChildren() also returns the edits in groups that are hidden at the moment, so the
        // fields of the other kinds are covered without picking each kind.
        for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
            bool named = !e->accessibleName().isEmpty();
            for (QLabel* l : form->findChildren<QLabel*>()) {
                // Either way of naming counts: an accessible name set on the edit itself, or a
                // label that has the edit as its buddy.
                named = named || l->buddy() == e;
            }
            QVERIFY2(named, qPrintable(e->objectName()));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class; without it the program would not link.
KIKI_GUI_TEST_MAIN(EditCommandFormTest)
#include "EditCommandFormTest.moc"
