// A first panel from start to end, in the order of the README's walkthrough: created on the
// new-panel tab, every kind of command given through the command editor (codes learned from
// kikipanel-sim), the relay and remote tests, a label, saved and published; then reopened
// from the panel list, where every command shows again, and left unchanged. The files in the
// work folder and in the publish folder are compared with tests/data/e2e byte for byte.
#include "E2eSupport.h"
#include "EditCommandForm.h"
#include "EditorTestSupport.h"
#include "Folders.h"
#include "MainForm.h"
#include "PanelEditForm.h"
#include "PicturePreview.h"
#include "RemoconBaseFrame.h"
#include "RemoconFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <vector>

using kiki::MessageBox;
using namespace kiki::test;

namespace {

// The codes the simulator sends for the three learns, in order.
const std::string Code1 = codeText(0x10);
const std::string Code2 = codeText(0x80);
const std::string Code3 = codeText(0xC3);

const QString Learned = QStringLiteral(u"学習リモコン送信");
const QString CreateQuestion = QStringLiteral(u"これで作成しても良いですか?");
const QString NextSend = QStringLiteral(u"次の送信");
const QString PublishQuestion = QStringLiteral(u"ヴァントレルに反映させますか？");

// The labelled cell and its label.
constexpr int LabelColumn = 3;
constexpr int LabelRow = 0;
const QString Label = QStringLiteral(u"テレビ");

TRemoconBaseFr* codeList(TEditCommandFm* editor) {
    return child<TRemoconBaseFr>(editor, "RemoconBaseFrame");
}

// The cell's own memo edit, beside its output port (the rows have memo edits too).
QLineEdit* cellMemo(TEditCommandFm* editor) {
    return child(editor, "GroupBuffalo")
        ->findChild<QLineEdit*>(QStringLiteral("MemoEdit"), Qt::FindDirectChildrenOnly);
}

// A row of the learned-code list as "memo|code".
QString shownRow(const QString& memo, const std::string& code) {
    return memo + u'|' + QString::fromStdString(code);
}

QStringList rows(TEditCommandFm* editor) {
    QStringList out;
    TRemoconBaseFr* list = codeList(editor);
    for (int i = 0; list != nullptr && i < list->RowCount(); ++i) {
        out << shownRow(list->RowAt(i)->MemoText(), list->RowAt(i)->CodeText());
    }
    return out;
}

} // namespace

class PanelWorkflowTest : public EndToEndTest {
    Q_OBJECT

    void giveRelay(TPanelEditFm* editor, int column, int row, const QString& number,
                   const char* action, const QByteArray& testByte = {}) {
        editCell(editor, column, row, [&](TEditCommandFm* d) {
            chooseKind(d, QStringLiteral(u"リレー"));
            typeInto(d, "RelayNumber", number);
            clickButton(d, action);
            if (!testByte.isEmpty()) {
                clickButton(d, "RelayTestButton");
                QCOMPARE(sim->relayBytesAtLeast(2), testByte);
            }
            registerCommand(d);
        });
    }

    void giveExternalProgram(TPanelEditFm* editor, int column, int row, const QString& command) {
        editCell(editor, column, row, [&](TEditCommandFm* d) {
            chooseKind(d, QStringLiteral(u"外部プログラムの実行"));
            typeInto(d, "GaibuCommand", command);
            registerCommand(d);
        });
    }

    void giveKind(TPanelEditFm* editor, int column, int row, const QString& kind) {
        editCell(editor, column, row, [&](TEditCommandFm* d) {
            chooseKind(d, kind);
            registerCommand(d);
        });
    }

    void setFrame(const std::string& code) {
        const QList<QByteArray> answer =
            sim->command("frame-hex " + QByteArray::fromStdString(code), "ok");
        QVERIFY(!answer.isEmpty() && answer.back() == "ok");
    }

    // Two codes learned one after the other, each with its memo, a memo for the cell, the
    // output port Ｂ黄 and "次の送信を待つ"; the remote test plays both on that port.
    void giveTwoLearnedCodes(TEditCommandFm* d) {
        chooseKind(d, Learned);
        typeText(cellMemo(d), Label);
        chooseItem(child<QComboBox>(d, "SendPortCB"), QStringLiteral(u"Ｂ黄"));
        learnCode(d);
        QCOMPARE(rows(d), QStringList{shownRow({}, Code1)});
        setFrame(Code2);
        learnCode(d);
        QCOMPARE(rows(d), (QStringList{shownRow({}, Code1), shownRow({}, Code2)}));
        KIKI_STOP_ON_FAILURE();
        typeInto(codeList(d)->RowAt(0), "MemoEdit", QStringLiteral(u"電源"));
        typeInto(codeList(d)->RowAt(1), "MemoEdit", QStringLiteral(u"入力切替"));
        clickButton(d, "NextButton");
        clickButton(d, "TestRemocon");
        // Each learn sent 'r' (72); each send is 't', the port byte '3', the code.
        QCOMPARE(sim->remoconBytes(), "7272" + sendBytes(Code1, 2) + sendBytes(Code2, 2));
        registerCommand(d);
    }

    // One code without memos, on port Ａ黒, "繰り返せるように".
    void giveOneLearnedCode(TEditCommandFm* d) {
        chooseKind(d, Learned);
        setFrame(Code3);
        chooseItem(child<QComboBox>(d, "SendPortCB"), QStringLiteral(u"Ａ黒"));
        learnCode(d);
        QCOMPARE(rows(d), QStringList{shownRow({}, Code3)});
        clickButton(d, "Repeat");
        registerCommand(d);
    }

    // Every cell of the expected panel, then the label, the save and the way out.
    void buildPanel(TPanelEditFm* editor) {
        QCOMPARE(kiki::folders::workFolder(),
                 QDir(home.documents()).filePath(QStringLiteral(u"ヴァントレルパネル作業")));
        QVERIFY(QFileInfo(workFile(tableName())).isFile());
        QVERIFY(QFileInfo(workFile(bitmapName())).isFile());

        const std::vector<std::function<void()>> steps = {
            // Relay 12 on for one second: its test sends 12 + 32.
            [&] { giveRelay(editor, 0, 0, QStringLiteral("12"), "RelayAction0", "2C"); },
            [&] { giveRelay(editor, 1, 0, QStringLiteral("3"), "RelayAction2"); },
            [&] { giveRelay(editor, 2, 0, QStringLiteral("31"), "RelayAction1"); },
            [&] { editCell(editor, 3, 0, [this](TEditCommandFm* d) { giveTwoLearnedCodes(d); }); },
            [&] {
                editCell(editor, 0, 1, [](TEditCommandFm* d) {
                    chooseKind(d, QStringLiteral(u"パネル切替"));
                    typeInto(d, "PanelName", QStringLiteral("b"));
                    registerCommand(d);
                });
            },
            [&] { giveExternalProgram(editor, 1, 1, QStringLiteral(u"C:\\表示\\run.exe /x")); },
            [&] { giveKind(editor, 2, 1, QStringLiteral(u"閉じる")); },
            [&] { giveExternalProgram(editor, 3, 1, QStringLiteral(u"notepad.exe メモ.txt")); },
            // Close first, then taken back to none.
            [&] { giveKind(editor, 0, 2, QStringLiteral(u"閉じる")); },
            [&] { giveKind(editor, 0, 2, QStringLiteral(u"なし")); },
            [&] { editCell(editor, 2, 2, [this](TEditCommandFm* d) { giveOneLearnedCode(d); }); },
            [&] { labelCell(editor, LabelColumn, LabelRow, Label); },
        };
        for (const auto& step : steps) {
            step();
            KIKI_STOP_ON_FAILURE();
        }
        QVERIFY(editor->IsModified());
        messages->queueAnswer(MessageBox::Answer::Yes); // publish
        clickButton(editor, "SaveButton");
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->IsModified());
        clickButton(editor, "TyuusiButton"); // saved: closes without a question
        QVERIFY(!editor->isVisible());
    }

    // What the command editor shows for each cell of the reopened panel; each is left with
    // "中止".
    void checkRegistered(TPanelEditFm* editor) {
        struct Shown {
            int column;
            int row;
            QString kind;
            std::function<void(TEditCommandFm*)> check;
        };
        const auto relay = [](const char* number, const char* action) {
            return [=](TEditCommandFm* d) {
                QCOMPARE(child<QLineEdit>(d, "RelayNumber")->text(), QString::fromLatin1(number));
                QVERIFY(child<QRadioButton>(d, action)->isChecked());
            };
        };
        const std::vector<Shown> cells = {
            {0, 0, QStringLiteral(u"リレー"), relay("12", "RelayAction0")},
            {1, 0, QStringLiteral(u"リレー"), relay("3", "RelayAction2")},
            {2, 0, QStringLiteral(u"リレー"), relay("31", "RelayAction1")},
            {3, 0, Learned,
             [this](TEditCommandFm* d) {
                 QCOMPARE(cellMemo(d)->text(), Label);
                 QCOMPARE(child<QComboBox>(d, "SendPortCB")->currentText(),
                          QStringLiteral(u"Ｂ黄"));
                 QCOMPARE(rows(d), (QStringList{shownRow(QStringLiteral(u"電源"), Code1),
                                                shownRow(QStringLiteral(u"入力切替"), Code2)}));
                 QVERIFY(child<QCheckBox>(d, "NextButton")->isChecked());
                 // The test plays the stored codes on the stored port.
                 QCOMPARE(sim->command("clear", "ok").value(0), QByteArray("ok"));
                 clickButton(d, "TestRemocon");
                 QCOMPARE(sim->remoconBytes(), sendBytes(Code1, 2) + sendBytes(Code2, 2));
             }},
            {0, 1, QStringLiteral(u"パネル切替"),
             [](TEditCommandFm* d) {
                 QCOMPARE(child<QLineEdit>(d, "PanelName")->text(), QStringLiteral("b"));
             }},
            {1, 1, QStringLiteral(u"外部プログラムの実行"),
             [](TEditCommandFm* d) {
                 QCOMPARE(child<QLineEdit>(d, "GaibuCommand")->text(),
                          QStringLiteral(u"C:\\表示\\run.exe /x"));
             }},
            {2, 1, QStringLiteral(u"閉じる"), {}},
            {3, 1, QStringLiteral(u"外部プログラムの実行"),
             [](TEditCommandFm* d) {
                 QCOMPARE(child<QLineEdit>(d, "GaibuCommand")->text(),
                          QStringLiteral(u"notepad.exe メモ.txt"));
             }},
            {0, 2, QStringLiteral(u"なし"), {}},
            {2, 2, Learned,
             [](TEditCommandFm* d) {
                 QCOMPARE(cellMemo(d)->text(), QString());
                 QCOMPARE(child<QComboBox>(d, "SendPortCB")->currentText(),
                          QStringLiteral(u"Ａ黒"));
                 QCOMPARE(rows(d), QStringList{shownRow({}, Code3)});
                 QVERIFY(child<QCheckBox>(d, "Repeat")->isChecked());
             }},
        };
        for (const Shown& cell : cells) {
            editCell(editor, cell.column, cell.row, [&](TEditCommandFm* d) {
                QCOMPARE(child<QComboBox>(d, "Command")->currentText(), cell.kind);
                if (cell.check) {
                    cell.check(d);
                }
                KIKI_STOP_ON_FAILURE();
                cancelCommandEditor(d, *messages);
            });
            KIKI_STOP_ON_FAILURE();
        }
        QVERIFY(!editor->IsModified());
        clickButton(editor, "TyuusiButton");
        QVERIFY(!editor->isVisible());
    }

    // The saved and published files against the expected ones.
    void compareWithExpected(const QByteArray& table, const QByteArray& bitmap) {
        for (const QString& folder :
             {kiki::folders::workFolder(), kiki::folders::publishFolder()}) {
            compareTableFile(QDir(folder).filePath(tableName()), table);
            compareFileBytes(QDir(folder).filePath(bitmapName()), bitmap);
            KIKI_STOP_ON_FAILURE();
        }
    }

private slots:
    void init() { setUpTest(); }
    void cleanup() { tearDownEndToEnd(); }

    void firstPanel() {
        startWithSimulator({QStringLiteral("--learn-delay"), QStringLiteral("200"),
                            QStringLiteral("--frame-hex"), QString::fromStdString(Code1)});
        KIKI_STOP_ON_FAILURE();
        createPanel([this](TPanelEditFm* editor) { buildPanel(editor); });
        KIKI_STOP_ON_FAILURE();
        QCOMPARE(messages->texts(),
                 (std::vector<QString>{CreateQuestion, NextSend, PublishQuestion}));
        QCOMPARE(kiki::folders::publishFolder(),
                 QDir(home.documents()).filePath(QStringLiteral(u"Vantorel/パネルデータ")));

        // The picture: the plain grid but for the label, and exactly the committed picture.
        const QByteArray saved = readFileBytes(workFile(bitmapName()));
        checkLabelOnGrid(saved, LabelColumn, LabelRow);
        KIKI_STOP_ON_FAILURE();
#ifdef Q_OS_WIN
        // The label's glyphs come from the platform's font rasterizer and the committed
        // picture is the Linux one: here the grid and the label's place (above) are checked,
        // and every later file must equal the picture saved.
        const QByteArray bitmap = saved;
#else
        const QByteArray bitmap = expectedFile(QStringLiteral("panelA.expected.bmp"));
        compareLabelledPicture(saved, bitmap, QStringLiteral("panelA.expected.bmp"));
        KIKI_STOP_ON_FAILURE();
#endif
        const QByteArray table = expectedFile(QStringLiteral("panelA.expected.tbl"));
        compareWithExpected(table, bitmap);
        KIKI_STOP_ON_FAILURE();

        // Reopened from the list, which previews the picture; nothing changes.
        messages->clear();
        reopenPanel([this](TPanelEditFm* editor) { checkRegistered(editor); });
        KIKI_STOP_ON_FAILURE();
        QCOMPARE(child<kiki::app::PicturePreview>(form.get(), "Preview")
                     ->picture()
                     .convertToFormat(QImage::Format_RGB32),
                 QImage::fromData(bitmap, "BMP").convertToFormat(QImage::Format_RGB32));
        // Nothing was changed in the command editors: 中止 closed each without a question.
        QCOMPARE(messages->texts(), std::vector<QString>{NextSend});
        compareWithExpected(table, bitmap);
        KIKI_STOP_ON_FAILURE();

        // Saved and closed once more, not published: reading and writing gives the same file;
        // the published files stay as they were.
        messages->clear();
        messages->queueAnswer(MessageBox::Answer::No);
        reopenPanel([](TPanelEditFm* editor) {
            clickButton(editor, "SaveQuit");
            QVERIFY(!editor->isVisible());
        });
        QCOMPARE(messages->texts(), std::vector<QString>{PublishQuestion});
        compareTableFile(workFile(tableName()), table);
        compareFileBytes(workFile(bitmapName()), bitmap);
        compareTableFile(publishFile(tableName()), table);
        compareFileBytes(publishFile(bitmapName()), bitmap);
    }
};

KIKI_GUI_TEST_MAIN(PanelWorkflowTest)
#include "PanelWorkflowTest.moc"
