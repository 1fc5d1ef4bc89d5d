// Things going wrong the way users meet them, each on a panel just created on the new-panel
// tab: a learn with the unit silent, unplugged or garbled; a save that fails until its cause
// is gone; leaving the editor with unsaved work. Nothing the user did is lost, and no file
// changes until a save succeeds.
#include "Cp932.h"
#include "E2eSupport.h"
#include "EditCommandForm.h"
#include "Folders.h"
#include "MainForm.h"
#include "PanelEditForm.h"
#include "RemoconBaseFrame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using kiki::MessageBox;
using namespace kiki::test;

namespace {

const QString CreateQuestion = QStringLiteral(u"これで作成しても良いですか?");
const QString PublishQuestion = QStringLiteral(u"ヴァントレルに反映させますか？");
const QString CommandCancelQuestion = QStringLiteral(u"キャンセルしても良いですか？");
const QString PanelCancelQuestion = QStringLiteral(u"キャンセルして良いですか？");

// Panel A's table file, written by hand from the format: cell 0 closes the panel, every other
// cell is empty.
QByteArray tableWithCloseInCellZero() {
    const std::string empty(Columns * 4, ' ');
    const std::string lines[] = {
        kiki::cp932::fromUtf8("機器操作A.bmp"),
        "60,30,4,3",
        "Q" + std::string(Columns * 4 - 1, ' '),
        empty,
        empty,
        "",
        kiki::cp932::fromUtf8("<バッファローリモコンデータ>"),
        "<END>",
        "",
        kiki::cp932::fromUtf8("<外部コマンド>"),
        "<END>",
    };
    QByteArray text;
    for (const std::string& line : lines) {
        text += QByteArray::fromStdString(line) + "\r\n";
    }
    return text;
}

} // namespace

class FailurePathsTest : public EndToEndTest {
    Q_OBJECT

private slots:
    void init() { setUpTest(); }
    void cleanup() { tearDownEndToEnd(); }

    void learnWithoutTheUnit_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("message");

        QTest::newRow("unit silent")
            << QStringList{"--mode", "silent"} << false << QStringLiteral(u"通信エラー");
        QTest::newRow("unit unplugged")
            << QStringList() << true << QStringLiteral(u"リモコンポートが開けません");
        QTest::newRow("learned frame garbled")
            << QStringList{"--mode", "bad-end", "--learn-delay", "100"} << false
            << QStringLiteral(u"通信エラー");
    }

    // The learn fails with a warning and adds no row; registering then refuses, the editor is
    // left with "中止", and the panel stays unmodified and its files as they were.
    void learnWithoutTheUnit() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, unplugged);
        QFETCH(QString, message);

        startWithSimulator(simArgs);
        KIKI_STOP_ON_FAILURE();
        QByteArray created;
        createPanel([&](TPanelEditFm* editor) {
            created = readFileBytes(workFile(tableName()));
            if (unplugged) {
                sim.reset(); // its device node goes with it
            }
            editCell(editor, 1, 1, [&](TEditCommandFm* d) {
                chooseKind(d, QStringLiteral(u"学習リモコン送信"));
                learnCode(d);
                QCOMPARE(child<TRemoconBaseFr>(d, "RemoconBaseFrame")->RowCount(), 0);
                clickButton(d, "TourokuButton");
                QVERIFY(d->isVisible());
                cancelCommandEditor(d, *messages);
            });
            KIKI_STOP_ON_FAILURE();
            QVERIFY(!editor->IsModified());
            clickButton(editor, "TyuusiButton");
            QVERIFY(!editor->isVisible());
        });
        KIKI_STOP_ON_FAILURE();
        QCOMPARE(messages->texts(),
                 (std::vector<QString>{CreateQuestion, message,
                                       QStringLiteral(u"リモコン送信データがありません"),
                                       CommandCancelQuestion}));
        QCOMPARE(messages->shown()[1].caption, QStringLiteral(u"警告"));
        QCOMPARE(readFileBytes(workFile(tableName())), created);
        if (!unplugged) {
            QCOMPARE(sim->remoconBytes(), QByteArray("72")); // the learn command, once
        }
    }

    void failedSaveKeepsTheWork_data() {
        QTest::addColumn<QString>("blocked");
        QTest::newRow("table file replaced by a folder") << tableName();
        QTest::newRow("bitmap replaced by a folder") << bitmapName();
    }

    // A folder where a file of the panel goes: "保存して終了" says which file could not be
    // written and leaves the editor open with its work; once the folder is gone the same
    // click saves everything, publishes and closes.
    void failedSaveKeepsTheWork() {
        QFETCH(QString, blocked);

        startUp(true);
        QByteArray created;
        createPanel([&](TPanelEditFm* editor) {
            created = readFileBytes(workFile(tableName()));
            editCell(editor, 0, 0, [](TEditCommandFm* d) {
                chooseKind(d, QStringLiteral(u"閉じる"));
                registerCommand(d);
            });
            labelCell(editor, 1, 0, QStringLiteral("OFF"));
            KIKI_STOP_ON_FAILURE();
            QVERIFY(QFile::remove(workFile(blocked)));
            QVERIFY(QDir().mkdir(workFile(blocked)));

            clickButton(editor, "SaveQuit");
            QVERIFY(editor->isVisible());
            QVERIFY(editor->IsModified());
            QCOMPARE(messages->shown().back().kind, MessageBox::Kind::Warning);
            QVERIFY2(messages->shown().back().text.contains(workFile(blocked)),
                     qPrintable(messages->shown().back().text));
            if (blocked == bitmapName()) { // the bitmap goes first; the table waits for it
                QCOMPARE(readFileBytes(workFile(tableName())), created);
            }

            QVERIFY(QDir().rmdir(workFile(blocked)));
            messages->queueAnswer(MessageBox::Answer::Yes);
            clickButton(editor, "SaveQuit");
            QVERIFY(!editor->isVisible());
        });
        KIKI_STOP_ON_FAILURE();
        QCOMPARE(messages->texts().size(), size_t(3));
        QCOMPARE(messages->texts()[2], PublishQuestion);
        const QByteArray table = tableWithCloseInCellZero();
        for (const QString& folder :
             {kiki::folders::workFolder(), kiki::folders::publishFolder()}) {
            compareTableFile(QDir(folder).filePath(tableName()), table);
            checkLabelOnGrid(readFileBytes(QDir(folder).filePath(bitmapName())), 1, 0);
            KIKI_STOP_ON_FAILURE();
        }
    }

    // "キャンセル" with a registered command unsaved asks first; No keeps the editor and its
    // work, Yes drops it: the files stay as created and nothing is published.
    void cancelWithUnsavedWork() {
        startUp(true);
        QByteArray createdTable;
        QByteArray createdBitmap;
        createPanel([&](TPanelEditFm* editor) {
            createdTable = readFileBytes(workFile(tableName()));
            createdBitmap = readFileBytes(workFile(bitmapName()));
            editCell(editor, 2, 1, [](TEditCommandFm* d) {
                chooseKind(d, QStringLiteral(u"リレー"));
                typeInto(d, "RelayNumber", QStringLiteral("5"));
                clickButton(d, "RelayAction1");
                registerCommand(d);
            });
            labelCell(editor, 2, 1, QStringLiteral(u"照明"));
            KIKI_STOP_ON_FAILURE();

            messages->queueAnswer(MessageBox::Answer::No);
            clickButton(editor, "TyuusiButton");
            QVERIFY(editor->isVisible());
            QVERIFY(editor->IsModified());
            messages->queueAnswer(MessageBox::Answer::Yes);
            clickButton(editor, "TyuusiButton");
            QVERIFY(!editor->isVisible());
        });
        KIKI_STOP_ON_FAILURE();
        QCOMPARE(messages->texts(),
                 (std::vector<QString>{CreateQuestion, PanelCancelQuestion, PanelCancelQuestion}));
        QCOMPARE(readFileBytes(workFile(tableName())), createdTable);
        QCOMPARE(readFileBytes(workFile(bitmapName())), createdBitmap);
        QVERIFY(!QFileInfo::exists(publishFile(tableName())));
    }
};

KIKI_GUI_TEST_MAIN(FailurePathsTest)
#include "FailurePathsTest.moc"
