// The panel editor's undo and redo, and copy, paste and clear of cells, driven with the keys
// a user presses: what is saved after a sequence of steps and undos (table bytes and bitmap
// pixels), the modified state following the stack, pastes between two panels against a
// table file written by hand, and the pastes that are refused.
#include "BmpFile.h"
#include "CPanelTable.h"
#include "CellClipboard.h"
#include "EditCommandForm.h"
#include "Folders.h"
#include "GuiTestSupport.h"
#include "InputStrForm.h"
#include "MessageBox.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelTestSupport.h"
#include "PanelTexts.h"
#include "TableFixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>
#include <memory>

using kiki::MessageBox;
using kiki::test::ModalAction;
using kiki::test::sj;

// Leaves the test function when a helper it called has failed.
#define STOP_ON_FAILURE()                                                                          \
    do {                                                                                           \
        if (QTest::currentTestFailed()) {                                                          \
            return;                                                                                \
        }                                                                                          \
    } while (false)

namespace {

const QString cancelQuestion = QStringLiteral(u"キャンセルして良いですか？");

QString dataFile(const char* name) {
    return QStringLiteral(KIKI_TEST_DATA "/clipboard/") + QString::fromLatin1(name);
}

// A blank grid as a new panel has it.
QByteArray blankTable(const char* bitmap, int columns, int rows) {
    std::string s =
        sj(bitmap) + "\r\n40,30," + std::to_string(columns) + "," + std::to_string(rows) + "\r\n";
    for (int r = 0; r < rows; ++r) {
        s += std::string(static_cast<size_t>(columns) * 4, ' ') + "\r\n";
    }
    return QByteArray::fromStdString(s + "\r\n" + sj("<バッファローリモコンデータ>") +
                                     "\r\n<END>\r\n");
}

// One open panel: its table, as the main window keeps it, and its editor.
struct Panel {
    QString id;
    std::unique_ptr<kiki::panel::CPanelTable> table;
    std::unique_ptr<TPanelEditFm> editor;

    QString tablePath() const {
        return QDir(kiki::test::workFolder()).filePath(QStringLiteral(u"機器操作%1.tbl").arg(id));
    }
    QString bitmapPath() const {
        return QDir(kiki::test::workFolder()).filePath(QStringLiteral(u"機器操作%1.bmp").arg(id));
    }
    QWidget* picture() const { return editor->PictureWidget(); }
};

} // namespace

class PanelUndoTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    std::vector<std::unique_ptr<Panel>> panels;

    // Writes the panel's files, reads and checks them as the main window does, shows the
    // editor and gives it the keyboard.
    Panel& open(const QString& id, const QByteArray& table, const QByteArray& bmp) {
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作%1.tbl").arg(id), table);
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作%1.bmp").arg(id), bmp);
        auto p = std::make_unique<Panel>();
        p->id = id;
        p->table = std::make_unique<kiki::panel::CPanelTable>();
        const bool read = p->table->ReadTable(kiki::folders::toPath(p->tablePath())).isEmpty() &&
                          p->table->CheckBitmap().isEmpty();
        p->editor = std::make_unique<TPanelEditFm>(nullptr);
        const bool bound = read && p->editor->Bind(*p->table);
        const bool shown =
            bound && (p->editor->show(), QTest::qWaitForWindowExposed(p->editor.get()));
        panels.push_back(std::move(p));
        [&] {
            QVERIFY(read);
            QVERIFY(bound);
            QVERIFY(shown);
        }();
        return *panels.back();
    }

    Panel& openSource() {
        return open(QStringLiteral("A"), kiki::test::readFileBytes(dataFile("source.tbl")),
                    kiki::test::gridBmp(3, 2, 40, 30));
    }

    static QPoint centre(const Panel& p, int index) {
        const kiki::panel::CPanelTable& t = *p.table;
        return {index % t.GetColumns() * t.GetButtonWidth() + t.GetButtonWidth() / 2,
                index / t.GetColumns() * t.GetButtonHeight() + t.GetButtonHeight() / 2};
    }

    // The pointer over a cell, which the editor then highlights. It comes from a pixel
    // beside the centre: a move to where the pointer already is reaches no window.
    static void hover(Panel& p, int index) {
        const QPoint at = centre(p, index);
        for (const QPoint to : {at + QPoint(1, 1), at}) {
            QTest::mouseMove(p.editor->windowHandle(), p.picture()->mapTo(p.editor.get(), to));
        }
        QTRY_COMPARE(p.editor->HoverIndex(), index);
    }

    static void key(Panel& p, int keyCode, Qt::KeyboardModifiers modifiers = {}) {
        p.editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.editor.get()));
        QTest::keyClick(p.picture(), Qt::Key(keyCode), modifiers);
    }

    // Runs steps on an open panel:
    //   O<n> opens the command editor on cell n and registers what it shows,
    //   Q<n> registers 閉じる on cell n in the command editor, L<n>:<text> writes a label,
    //   C<n> Ctrl+C, V<n> Ctrl+V, D<n> Delete on cell n, u Ctrl+Z, y Ctrl+Y,
    //   Z Ctrl+Shift+Z, s 保存 (not published).
    void run(Panel& p, const QStringList& steps) {
        for (const QString& step : steps) {
            const QChar kind = step.at(0);
            const qsizetype colon = step.indexOf(u':');
            const int cell = step.mid(1, colon < 0 ? -1 : colon - 1).toInt();
            if (kind == u'O') {
                hover(p, cell);
                const auto act = ModalAction::on<TEditCommandFm>(
                    [](TEditCommandFm* d) { kiki::test::clickButton(d, "TourokuButton"); });
                QTest::mouseClick(p.picture(), Qt::LeftButton, {}, centre(p, cell));
                QVERIFY2(act->ran(), qPrintable(step));
            } else if (kind == u'Q') {
                hover(p, cell);
                const auto act = ModalAction::on<TEditCommandFm>([](TEditCommandFm* d) {
                    kiki::test::chooseItem(d->findChild<QComboBox*>(QStringLiteral("Command")),
                                           QStringLiteral(u"閉じる"));
                    kiki::test::clickButton(d, "TourokuButton");
                });
                QTest::mouseClick(p.picture(), Qt::LeftButton, {}, centre(p, cell));
                QVERIFY2(act->ran(), qPrintable(step));
            } else if (kind == u'L') {
                hover(p, cell);
                const QString text = step.mid(colon + 1);
                const auto act = ModalAction::on<TInputStringFm>([text](TInputStringFm* d) {
                    kiki::test::typeLabel(d->VString(), text);
                    kiki::test::clickButton(d, "Button1");
                });
                QTest::mouseClick(p.picture(), Qt::RightButton, {}, centre(p, cell));
                QVERIFY2(act->ran(), qPrintable(step));
            } else if (kind == u'C' || kind == u'V' || kind == u'D') {
                hover(p, cell);
                key(p,
                    kind == u'D'   ? Qt::Key_Delete
                    : kind == u'C' ? Qt::Key_C
                                   : Qt::Key_V,
                    kind == u'D' ? Qt::NoModifier : Qt::ControlModifier);
            } else if (kind == u'u') {
                key(p, Qt::Key_Z, Qt::ControlModifier);
            } else if (kind == u'y') {
                key(p, Qt::Key_Y, Qt::ControlModifier);
            } else if (kind == u'Z') {
                key(p, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            } else if (kind == u's') {
                save(p);
            }
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    void save(Panel& p) {
        messages->queueAnswer(MessageBox::Answer::No); // not published
        kiki::test::clickButton(p.editor.get(), "SaveButton");
        QVERIFY(!p.editor->IsModified());
    }

    void closeAll() {
        for (auto& p : panels) {
            p->editor.reset();
            p->table.reset();
        }
        panels.clear();
    }

private slots:
    void init() {
        setUpTest();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() {
        closeAll();
        tearDownTest();
    }

    void sequences_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("same"); // steps without undo that leave the same panel
        QTest::addColumn<bool>("modified");    // before the final save

        const QString longLabel = QStringLiteral(u"L1:照明ON゛の照明をすべて消す");
        QTest::newRow("nothing undone") << QStringList{"u", "u"} << QStringList{} << false;
        QTest::newRow("registration undone") << QStringList{"Q5", "u"} << QStringList{} << false;
        QTest::newRow("registration redone, Ctrl+Y")
            << QStringList{"Q5", "u", "y"} << QStringList{"Q5"} << true;
        QTest::newRow("registration redone, Ctrl+Shift+Z")
            << QStringList{"Q5", "u", "Z"} << QStringList{"Q5"} << true;
        QTest::newRow("label undone")
            << QStringList{QStringLiteral(u"L1:電源"), "u"} << QStringList{} << false;
        QTest::newRow("second label undone: the first shows again")
            << QStringList{longLabel, "L1:x", "u"} << QStringList{longLabel} << true;
        QTest::newRow("both labels undone, then redone")
            << QStringList{longLabel, "L1:x", "u", "u", "y", "y"} << QStringList{longLabel, "L1:x"}
            << true;
        QTest::newRow("empty label undone")
            << QStringList{longLabel, "L1:", "u"} << QStringList{longLabel} << true;
        QTest::newRow("label undone, then a shorter one")
            << QStringList{longLabel, "u", "L1:x"} << QStringList{"L1:x"} << true;
        QTest::newRow("label saved, undone, then a shorter one")
            << QStringList{longLabel, "s", "u", "L1:x"} << QStringList{"L1:x"} << true;
        QTest::newRow("paste undone") << QStringList{"C1", "V5", "u"} << QStringList{} << false;
        QTest::newRow("paste redone")
            << QStringList{"C1", "V5", "u", "y"} << QStringList{"C1", "V5"} << true;
        QTest::newRow("clear undone") << QStringList{"D0", "u"} << QStringList{} << false;
        QTest::newRow("cleared, pasted into, one undo")
            << QStringList{"D0", "C4", "V0", "u"} << QStringList{"D0"} << true;
        QTest::newRow("four kinds of step, all undone")
            << QStringList{"Q5", "L2:x", "C1", "V4", "D0", "u", "u", "u", "u"} << QStringList{}
            << false;
        QTest::newRow("back to the save")
            << QStringList{"Q5", "s", "L2:x", "u"} << QStringList{"Q5"} << false;
        QTest::newRow("undone past the save")
            << QStringList{"Q5", "s", "L2:x", "u", "u"} << QStringList{} << true;
        QTest::newRow("redone past the save")
            << QStringList{"Q5", "u", "s", "y"} << QStringList{"Q5"} << true;
        QTest::newRow("a new step drops the redo")
            << QStringList{"Q5", "u", "D0", "y"} << QStringList{"D0"} << true;
        QTest::newRow("a cell copied after its change undone")
            << QStringList{"D1", "u", "C1", "V3"} << QStringList{"C1", "V3"} << true;
    }

    // The files a save writes after the steps are those written after the same panel made
    // without undo, byte for byte and pixel for pixel.
    void sequences() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, same);
        QFETCH(bool, modified);

        Panel& p = openSource();
        run(p, steps);
        STOP_ON_FAILURE();
        QCOMPARE(p.editor->IsModified(), modified);
        save(p);
        const QByteArray table = kiki::test::readFileBytes(p.tablePath());
        const QImage bitmap = kiki::panel::readBmpFile(p.bitmapPath());
        closeAll();

        Panel& q = openSource();
        run(q, same);
        STOP_ON_FAILURE();
        save(q);
        QCOMPARE(kiki::test::readFileBytes(q.tablePath()), table);
        QCOMPARE(kiki::panel::readBmpFile(q.bitmapPath()), bitmap);
        QVERIFY(!bitmap.isNull());
    }

    // A label's step keeps only what the label changed: two labels and their undos restore
    // the picture exactly, while the grid and the neighbours are never touched.
    void labelUndoRestoresExactPixels() {
        Panel& p = openSource();
        const QImage original = p.editor->Picture();
        run(p, {QStringLiteral(u"L1:照明ON゛の照明をすべて消す")});
        const QImage first = p.editor->Picture();
        run(p, {QStringLiteral(u"L1:幕")});
        const QImage second = p.editor->Picture();
        QVERIFY(first != original);
        QVERIFY(second != first);
        run(p, {"u"});
        QCOMPARE(p.editor->Picture(), first);
        run(p, {"u"});
        QCOMPARE(p.editor->Picture(), original);
        run(p, {"y", "y"});
        QCOMPARE(p.editor->Picture(), second);
        // What the window shows follows.
        QTRY_COMPARE(p.picture()
                         ->grab()
                         .toImage()
                         .convertToFormat(QImage::Format_RGB32)
                         .copy(QRect(42, 2, 36, 26)),
                     second.copy(QRect(42, 2, 36, 26)));
    }

    void cancelFollowsTheStack_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("asked");
        QTest::newRow("registered, undone") << QStringList{"Q5", "u"} << false;
        QTest::newRow("saved, cleared, undone") << QStringList{"Q5", "s", "D0", "u"} << false;
        QTest::newRow("saved, undone") << QStringList{"Q5", "s", "u"} << true;
        QTest::newRow("label, undone, redone") << QStringList{"L0:x", "u", "y"} << true;
    }

    // キャンセル asks only when the panel differs from its last save.
    void cancelFollowsTheStack() {
        QFETCH(QStringList, steps);
        QFETCH(bool, asked);

        Panel& p = openSource();
        run(p, steps);
        STOP_ON_FAILURE();
        messages->clear();
        messages->queueAnswer(MessageBox::Answer::No);
        kiki::test::clickButton(p.editor.get(), "TyuusiButton");
        QCOMPARE(messages->texts(),
                 asked ? std::vector<QString>{cancelQuestion} : std::vector<QString>{});
        QCOMPARE(p.editor->isVisible(), asked);
    }

    // One meaning of a change for every action: the panel changes when its table file would
    // hold something else or a pixel of its picture differs. Anything else is no step, and
    // キャンセル does not ask.
    void whatCountsAsAChange_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("count");
        // Cells of the source: 0 relay, 1 learned codes, 2 switch, 3 external program,
        // 4 閉じる, 5 empty.
        for (int i = 0; i < 6; ++i) {
            QTest::addRow("cell %d registered as it is", i)
                << QStringList{QStringLiteral("O%1").arg(i)} << 0;
            QTest::addRow("cell %d pasted onto itself", i)
                << QStringList{QStringLiteral("C%1").arg(i), QStringLiteral("V%1").arg(i)} << 0;
        }
        QTest::newRow("閉じる onto 閉じる") << QStringList{"Q4"} << 0;
        QTest::newRow("an empty cell cleared") << QStringList{"D5"} << 0;
        QTest::newRow("an empty label on a bare cell") << QStringList{"L5:"} << 0;
        QTest::newRow("the same label twice") << QStringList{"L5:x", "L5:x"} << 1;
        QTest::newRow("a cell cleared") << QStringList{"D3"} << 1;
        QTest::newRow("閉じる onto the empty cell") << QStringList{"Q5"} << 1;
        QTest::newRow("the external program pasted elsewhere") << QStringList{"C3", "V5"} << 1;
    }
    void whatCountsAsAChange() {
        QFETCH(QStringList, steps);
        QFETCH(int, count);
        Panel& p = openSource();
        run(p, steps);
        STOP_ON_FAILURE();
        QCOMPARE(p.editor->UndoStack().count(), count);
        QCOMPARE(p.editor->IsModified(), count > 0);
        messages->clear();
        messages->queueAnswer(MessageBox::Answer::No);
        kiki::test::clickButton(p.editor.get(), "TyuusiButton");
        QCOMPARE(messages->texts().size(), size_t(count > 0 ? 1 : 0));
    }

    // 200 steps are kept: the oldest goes, and with it the way back to the save.
    void twoHundredSteps() {
        Panel& p = openSource();
        run(p, {"C4", "D5"}); // step 1: cell 5 cleared (no change: it is empty) is no step
        QCOMPARE(p.editor->UndoStack().count(), 0);
        run(p, {"V5"}); // step 1: 閉じる pasted into cell 5
        for (int i = 0; i < 100; ++i) {
            run(p, {"D5", "V5"});
            STOP_ON_FAILURE();
        }
        QCOMPARE(p.editor->UndoStack().count(), 200);
        for (int i = 0; i < 205; ++i) {
            run(p, {"u"});
        }
        // The oldest kept step is the first Delete: undone, cell 5 holds 閉じる again.
        QCOMPARE(p.table->GetButton(5).GetCode()[0], 'Q');
        QVERIFY(p.editor->IsModified());
    }

    // Cells of one panel pasted into another, in another editor: the saved table file is
    // the one written by hand, keys made from the new cells' indexes, texts byte for byte.
    void pasteBetweenTwoPanels() {
        Panel& a = openSource();
        Panel& b = open(QStringLiteral("B"), blankTable("機器操作B.bmp", 6, 2),
                        kiki::test::gridBmp(6, 2, 40, 30));
        const std::pair<int, int> copies[] = {{0, 0}, {3, 1},  {1, 2}, {2, 5},
                                              {4, 6}, {1, 10}, {3, 11}};
        for (const auto& [from, to] : copies) {
            run(a, {QStringLiteral("C%1").arg(from)});
            run(b, {QStringLiteral("V%1").arg(to)});
            STOP_ON_FAILURE();
        }
        QVERIFY(messages->texts().empty());
        QVERIFY(!a.editor->IsModified());
        QVERIFY(b.editor->IsModified());
        save(b);
        QCOMPARE(kiki::test::readFileBytes(b.tablePath()),
                 kiki::test::readFileBytes(dataFile("pasted.expected.tbl")));

        // The plain text other programs get says what the cell does.
        run(a, {"C1"});
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral(u"学習リモコン送信\n学習コード 2 個、出力 Ｂ黄\n次の送信を待つ\n"
                                u"メモ: 表示テレビ"));
    }

    void refusedPastes_data() {
        QTest::addColumn<QString>("clipboard"); // what is on it
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("externals"); // external programs already in the panel
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("message");

        QTest::newRow("nothing") << "" << 3 << 2 << 0 << 1
                                 << QStringLiteral(u"クリップボードが空です。貼り付けるには、"
                                                   u"先にセルのコマンドをコピーしてください。");
        QTest::newRow("another program's text")
            << "text" << 3 << 2 << 0 << 1
            << QStringLiteral(
                   u"クリップボードにあるのはセルのコマンドではないので、貼り付けられません。");
        QTest::newRow("damaged cell data")
            << "damaged" << 3 << 2 << 0 << 1
            << QStringLiteral(
                   u"クリップボードのセルのコマンドが壊れているので、貼り付けられません。");
        QTest::newRow("learned remote into cell 160")
            << "learned" << 24 << 7 << 0 << 160
            << QStringLiteral(u"このセル（160番）には学習リモコン送信を登録できません。"
                              u"登録できるのは0番から159番までのセルです。");
        QTest::newRow("the 63rd external program")
            << "external" << 24 << 3 << 62 << 70
            << QStringLiteral(
                   u"外部プログラムの実行は１つのパネルに62個までです。保存できません。");
    }

    // Told with a warning; the cell, the files and the modified state stay as they were.
    void refusedPastes() {
        QFETCH(QString, clipboard);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, externals);
        QFETCH(int, target);
        QFETCH(QString, message);

        // The first cells hold the external programs, with their keys.
        std::string table = sj("機器操作C.bmp") + "\r\n20,20," + std::to_string(columns) + "," +
                            std::to_string(rows) + "\r\n";
        std::string section = "\r\n" + sj("<外部コマンド>") + "\r\n";
        for (int i = 0; i < columns * rows; ++i) {
            const char keyLetter = kiki::panel::RemoconKeyAlphabet[size_t(std::min(i, 61))];
            table += i < externals ? std::string{'R', keyLetter, ' ', ' '} : std::string(4, ' ');
            table += (i + 1) % columns == 0 ? "\r\n" : "";
            if (i < externals) {
                section += std::string{keyLetter, '='} + "calc.exe\r\n";
            }
        }
        table +=
            "\r\n" + sj("<バッファローリモコンデータ>") + "\r\n<END>\r\n" + section + "<END>\r\n";
        Panel& c = open(QStringLiteral("C"), QByteArray::fromStdString(table),
                        kiki::test::gridBmp(columns, rows, 20, 20));
        STOP_ON_FAILURE();
        QCOMPARE(c.table->ExternalProgramCount(), externals);
        const QByteArray savedTable = kiki::test::readFileBytes(c.tablePath());

        auto* data = new QMimeData;
        if (clipboard == QLatin1String("text")) {
            data->setText(QStringLiteral("Q   \r\n"));
        } else if (clipboard == QLatin1String("damaged")) {
            data->setData(QString::fromLatin1(kiki::editor::CellMimeType), "Q   \r\nQ\r\n");
        } else if (clipboard == QLatin1String("learned")) {
            data->setData(QString::fromLatin1(kiki::editor::CellMimeType),
                          QByteArray::fromStdString(
                              kiki::test::crlf({"05  ", "    05='", sj("    05=SendPortＡ黄"),
                                                "    05=" + kiki::test::codeText("", 0x11)})));
        } else if (clipboard == QLatin1String("external")) {
            data->setData(QString::fromLatin1(kiki::editor::CellMimeType),
                          "R0  \r\n0=notepad.exe\r\n");
        }
        QGuiApplication::clipboard()->setMimeData(data);
        const kiki::panel::CellCode before = c.table->GetButton(target).GetCode();
        messages->clear();
        run(c, {QStringLiteral("V%1").arg(target)});
        STOP_ON_FAILURE();
        QCOMPARE(messages->texts(), std::vector<QString>{message});
        QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"警告"));
        QCOMPARE(messages->shown()[0].kind, MessageBox::Kind::Warning);
        QVERIFY(c.table->GetButton(target).GetCode() == before);
        QVERIFY(!c.editor->IsModified());
        QCOMPARE(c.editor->UndoStack().count(), 0);
        QCOMPARE(kiki::test::readFileBytes(c.tablePath()), savedTable);
    }

    // Outside the grid (the last pixel of a picture one pixel larger) the keys do nothing.
    void keysOutsideTheGrid() {
        QImage wide(121, 61, QImage::Format_RGB32);
        wide.fill(Qt::white);
        Panel& p = open(QStringLiteral("A"), kiki::test::readFileBytes(dataFile("source.tbl")),
                        kiki::panel::bmpFileBytes(wide));
        STOP_ON_FAILURE();
        run(p, {"C4"});
        QTest::mouseMove(p.editor->windowHandle(),
                         p.picture()->mapTo(p.editor.get(), QPoint(120, 10)));
        QTRY_COMPARE(p.editor->HoverIndex(), -1);
        key(p, Qt::Key_V, Qt::ControlModifier);
        key(p, Qt::Key_Delete);
        QVERIFY(messages->texts().empty());
        QVERIFY(!p.editor->IsModified());
    }
};

KIKI_GUI_TEST_MAIN(PanelUndoTest)
#include "PanelUndoTest.moc"
