// The panel editor from the keyboard and through a screen reader: keys that move the
// highlight and act on it, what the accessibility layer tells of the window and the
// highlighted cell, the view of every cell's command and the key help.
#include "BmpFile.h"
#include "CPanelTable.h"
#include "CellSummary.h"
#include "CommandOverlay.h"
#include "EditCommandForm.h"
#include "GuiTestSupport.h"
#include "InputStrForm.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelTestSupport.h"
#include "TableFixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>
#include <memory>
#if KIKI_PLATFORM_ACCESSIBILITY
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif
#include <vector>

using kiki::MessageBox;
using kiki::test::kindsTable;
using kiki::test::ModalAction;
using kiki::test::sj;

namespace {

// Blank cells, columns x rows of width x height pixels.
QByteArray blankTable(int columns, int rows, int width, int height) {
    std::string grid;
    for (int r = 0; r < rows; ++r) {
        grid += std::string(static_cast<size_t>(columns) * 4, ' ') + "\r\n";
    }
    return QByteArray::fromStdString(sj("機器操作A.bmp") + "\r\n" + std::to_string(width) + "," +
                                     std::to_string(height) + "," + std::to_string(columns) + "," +
                                     std::to_string(rows) + "\r\n" + grid + "\r\n" +
                                     sj("<バッファローリモコンデータ>") + "\r\n<END>\r\n");
}

// A picture one pixel wider and taller than its grid of 40 x 30 cells.
QByteArray widerBmp(int columns, int rows) {
    QImage picture(columns * 40 + 1, rows * 30 + 1, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return kiki::panel::bmpFileBytes(picture);
}

// A list of keys written as "Right, Ctrl+End, Shift+F10".
std::vector<QKeyCombination> keysOf(const QString& text) {
    std::vector<QKeyCombination> keys;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QKeySequence sequence = QKeySequence::fromString(part.trimmed());
        if (sequence.isEmpty()) {
            qFatal("not a key: %s", qPrintable(part));
        }
        keys.push_back(sequence[0]);
    }
    return keys;
}

void press(QWidget* widget, const QString& keys) {
    for (const QKeyCombination key : keysOf(keys)) {
        QTest::keyClick(widget, key.key(), key.keyboardModifiers());
    }
}

// The accessibility events of the running test.
std::vector<std::pair<QObject*, QAccessible::Event>>& accessibleEvents() {
    static std::vector<std::pair<QObject*, QAccessible::Event>> events;
    return events;
}

void recordAccessibleEvent(QAccessibleEvent* event) {
    accessibleEvents().emplace_back(event->object(), event->type());
}

// Catches the accessibility events as a screen reader's bridge would receive them. Qt hands
// events on only while the platform's accessibility is on, which a screen reader does and
// which offscreen only Qt's platform interface can do. False when this build cannot.
bool listenToAccessibility() {
#if KIKI_PLATFORM_ACCESSIBILITY
    QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility* accessibility = platform ? platform->accessibility() : nullptr) {
        accessibility->setActive(true);
    }
#endif
    if (!QAccessible::isActive()) {
        return false;
    }
    QAccessible::installUpdateHandler(recordAccessibleEvent);
    return true;
}

int countEvents(QObject* object, QAccessible::Event type) {
    int n = 0;
    for (const auto& [o, t] : accessibleEvents()) {
        n += (o == object && t == type) ? 1 : 0;
    }
    return n;
}

const QRgb red = qRgb(255, 0, 0);

} // namespace

class PanelEditorKeysTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    std::unique_ptr<kiki::panel::CPanelTable> table;
    std::unique_ptr<TPanelEditFm> editor;

    QString workPath(const QString& name) const {
        return QDir(kiki::test::workFolder()).filePath(name);
    }

    // Writes the panel, reads and checks it as the main window does, shows the editor and
    // makes it the active window, as a user meets it.
    void open(const QByteArray& tableText, const QByteArray& bmp) {
        editor.reset();
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"), tableText);
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.bmp"), bmp);
        table = std::make_unique<kiki::panel::CPanelTable>();
        QCOMPARE(
            table->ReadTable(kiki::folders::toPath(workPath(QStringLiteral(u"機器操作A.tbl")))),
            QString());
        QCOMPARE(table->CheckBitmap(), QString());
        editor = std::make_unique<TPanelEditFm>(nullptr);
        QVERIFY(editor->Bind(*table));
        editor->show();
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    }
    void openKinds() { open(kindsTable(), kiki::test::gridBmp(3, 2, 40, 30)); }

    TPanelPicture* picture() const { return editor->PictureWidget(); }

    // A move to where the pointer already is would be no move: it comes from one pixel off.
    void hoverAt(QPoint at) const {
        const QPoint in = picture()->mapTo(editor.get(), at);
        QTest::mouseMove(editor->windowHandle(), in + QPoint(at.x() > 0 ? -1 : 1, 0));
        QTest::mouseMove(editor->windowHandle(), in);
    }

    // The picture as the window shows it (at a scale factor of 1).
    QImage shown() const {
        return picture()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The red frame, two pixels deep, lies inside this cell of 40 x 30 and no other.
    void verifyFrameOn(int index, int columns) {
        const int column = index % columns;
        const int row = index / columns;
        const QImage s = shown();
        const QRect cell(column * 40, row * 30, 40, 30);
        for (const QPoint p : {cell.topLeft(), cell.bottomRight(), cell.topLeft() + QPoint(1, 1),
                               cell.bottomRight() - QPoint(1, 1)}) {
            QCOMPARE(s.pixel(p), red);
        }
        int redPixels = 0;
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) {
                redPixels += s.pixel(x, y) == red ? 1 : 0;
            }
        }
        // Two frames: 2 x (40 + 30) x 2 - 4 corners, minus the inner frame's 8 shorter sides.
        QCOMPARE(redPixels, (2 * (40 + 30) - 4) + (2 * (38 + 28) - 4));
    }

private slots:
    void init() {
        setUpTest();
        accessibleEvents().clear();
    }
    void cleanup() {
        QAccessible::installUpdateHandler(nullptr);
        editor.reset();
        table.reset();
        tearDownTest();
    }

    // The window opens with the keyboard on the picture and cell 0 framed.
    void opensOnCellZero() {
        openKinds();
        QCOMPARE(QApplication::focusWidget(), picture());
        QCOMPARE(editor->HoverIndex(), 0);
        verifyFrameOn(0, 3);
    }

    void keysMoveTheHighlight_data() {
        QTest::addColumn<QPoint>("hover"); // where the pointer went first; (-1, -1) nowhere
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("cell");

        const QPoint none(-1, -1);
        // Four by three cells of 40 x 30 in a picture one pixel larger than the grid.
        QTest::newRow("right") << none << "Right" << 1;
        QTest::newRow("left at the edge") << none << "Left" << 0;
        QTest::newRow("up at the edge") << none << "Up" << 0;
        QTest::newRow("down twice") << none << "Down, Down" << 8;
        QTest::newRow("down past the bottom") << none << "Down, Down, Down, Down" << 8;
        QTest::newRow("right past the end") << none << "Right, Right, Right, Right, Right" << 3;
        QTest::newRow("left, back") << none << "Right, Right, Left" << 1;
        QTest::newRow("end of the row") << none << "Down, End" << 7;
        QTest::newRow("home of the row") << none << "Down, Right, Right, Home" << 4;
        QTest::newRow("last cell") << none << "Ctrl+End" << 11;
        QTest::newRow("last, then first") << none << "Ctrl+End, Ctrl+Home" << 0;
        QTest::newRow("page down: every row fits") << none << "Right, PgDown" << 9;
        QTest::newRow("page up") << none << "Ctrl+End, PgUp" << 3;
        QTest::newRow("keypad arrows") << none << "Num+Right, Num+Down" << 5;
        // Mouse and keys share one highlight.
        QTest::newRow("on from the hover") << QPoint(100, 45) << "Right" << 7;
        QTest::newRow("hover, then up") << QPoint(100, 45) << "Up, Up" << 2;
        // The pointer left the grid (the picture's last pixel column): the first key brings
        // the highlight back to the nearest cell, the next moves it.
        QTest::newRow("back from outside") << QPoint(160, 45) << "Left" << 7;
        QTest::newRow("back from outside, on") << QPoint(160, 45) << "Left, Left" << 6;
        QTest::newRow("back from below") << QPoint(50, 90) << "Up" << 9;
        // Keys that move nothing.
        QTest::newRow("shift+arrow") << none << "Shift+Right" << 0;
        QTest::newRow("alt+arrow") << none << "Alt+Down" << 0;
    }

    void keysMoveTheHighlight() {
        QFETCH(QPoint, hover);
        QFETCH(QString, keys);
        QFETCH(int, cell);

        open(blankTable(4, 3, 40, 30), widerBmp(4, 3));
        if (hover.x() >= 0) {
            hoverAt(hover);
            QTRY_COMPARE(editor->HoverIndex(), hover.x() >= 160 || hover.y() >= 90
                                                   ? -1
                                                   : (hover.y() / 30) * 4 + hover.x() / 40);
        }
        press(picture(), keys);
        QCOMPARE(editor->HoverIndex(), cell);
        verifyFrameOn(cell, 4);
        // The pointer moves it on from there.
        hoverAt(QPoint(20, 15));
        QTRY_COMPARE(editor->HoverIndex(), 0);
    }

    // Page keys move by the rows that fit the view of a panel taller than the screen, and
    // the highlighted cell is always scrolled into view.
    void pagesAndScrolling() {
        const int rows = 60;
        open(blankTable(2, rows, 60, 50), kiki::test::gridBmp(2, rows, 60, 50));
        auto* area = editor->findChild<QScrollArea*>(QStringLiteral("PictureArea"));
        const int viewHeight = area->viewport()->height();
        QVERIFY(viewHeight < rows * 50);
        const int page = viewHeight / 50;
        QVERIFY(page >= 1);
        const auto inView = [&] {
            const int row = editor->HoverIndex() / 2;
            const int column = editor->HoverIndex() % 2;
            const QRect cell(picture()->mapTo(area->viewport(), QPoint(column * 60, row * 50)),
                             QSize(60, 50));
            return area->viewport()->rect().contains(cell);
        };

        press(picture(), QStringLiteral("PgDown"));
        QCOMPARE(editor->HoverIndex(), page * 2);
        QVERIFY(inView());
        press(picture(), QStringLiteral("PgDown, Right"));
        QCOMPARE(editor->HoverIndex(), page * 4 + 1);
        QVERIFY(inView());
        press(picture(), QStringLiteral("Ctrl+End"));
        QCOMPARE(editor->HoverIndex(), rows * 2 - 1);
        QVERIFY(inView());
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
        press(picture(), QStringLiteral("PgUp"));
        QCOMPARE(editor->HoverIndex(), (rows - 1 - page) * 2 + 1);
        QVERIFY(inView());
        press(picture(), QStringLiteral("Ctrl+Home"));
        QCOMPARE(editor->HoverIndex(), 0);
        QVERIFY(inView());
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        // One row at a time down the whole panel: each cell comes into view in turn.
        for (int row = 1; row < rows; ++row) {
            press(picture(), QStringLiteral("Down"));
            QVERIFY2(inView(), qPrintable(QString::number(row)));
        }
    }

    void keysActOnTheCell_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("opens"); // the class of the window opened, "" for none
        QTest::addColumn<QString>("kind");  // the command editor's kind of command

        QTest::newRow("Return") << "Right, Return"
                                << "TEditCommandFm" << QStringLiteral(u"学習リモコン送信");
        QTest::newRow("keypad Enter")
            << "Down, Num+Enter"
            << "TEditCommandFm" << QStringLiteral(u"外部プログラムの実行");
        QTest::newRow("Space") << "End, Space"
                               << "TEditCommandFm" << QStringLiteral(u"パネル切替");
        QTest::newRow("Return on cell 0") << "Return"
                                          << "TEditCommandFm" << QStringLiteral(u"リレー");
        QTest::newRow("Shift+F10") << "Right, Shift+F10"
                                   << "TInputStringFm"
                                   << "";
        QTest::newRow("Menu") << "Down, Right, Menu"
                              << "TInputStringFm"
                              << "";
        QTest::newRow("F10 alone") << "F10"
                                   << ""
                                   << "";
        QTest::newRow("Ctrl+Return") << "Ctrl+Return"
                                     << ""
                                     << "";
    }

    // Enter and Space act as a left click on the highlighted cell, Shift+F10 and the Menu key
    // as a right click; none of them saves.
    void keysActOnTheCell() {
        QFETCH(QString, keys);
        QFETCH(QString, opens);
        QFETCH(QString, kind);

        openKinds();
        QString shownKind;
        const auto command = ModalAction::on<TEditCommandFm>(
            [&](TEditCommandFm* d) {
                shownKind = d->findChild<QComboBox*>(QStringLiteral("Command"))->currentText();
                d->reject();
            },
            opens == QLatin1String("TEditCommandFm") ? 5000 : 400);
        const auto input =
            ModalAction::on<TInputStringFm>([](TInputStringFm* d) { d->reject(); },
                                            opens == QLatin1String("TInputStringFm") ? 5000 : 400);
        press(picture(), keys);
        QTest::qWait(opens.isEmpty() ? 500 : 0);
        QTRY_COMPARE(command->ran(), opens == QLatin1String("TEditCommandFm"));
        QTRY_COMPARE(input->ran(), opens == QLatin1String("TInputStringFm"));
        QCOMPARE(shownKind, kind);
        QVERIFY(messages->texts().empty());
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->IsModified());
    }

    // A label typed after Shift+F10 lands in the highlighted cell.
    void labelFromTheKeyboard() {
        openKinds();
        const QImage before = editor->Picture();
        const auto input = ModalAction::on<TInputStringFm>([](TInputStringFm* d) {
            kiki::test::typeText(d->VString(), QStringLiteral("AB"));
            kiki::test::clickButton(d, "Button1");
        });
        press(picture(), QStringLiteral("Down, Right, Shift+F10"));
        QVERIFY(input->ran());
        const QImage after = editor->Picture();
        QVERIFY(editor->IsModified());
        const QRect cell(40, 30, 40, 30);
        int changed = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    QVERIFY(cell.contains(x, y));
                    ++changed;
                }
            }
        }
        QVERIFY(changed > 10);
    }

    // Tab goes from the picture through the three buttons and back.
    void tabReachesTheButtons() {
        openKinds();
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{QStringLiteral("SaveButton"), QStringLiteral("SaveQuit"),
                                     QStringLiteral("TyuusiButton"), QStringLiteral("Picture")}));
    }

    // The window is named after its table file; the picture after the highlighted cell,
    // which its description tells as the tooltip does, and each move is announced.
    void accessibleCell_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("announced"); // moves that were announced

        QTest::newRow("at first") << "" << QStringLiteral(u"列 1、行 1") << 0 << 0;
        QTest::newRow("right") << "Right" << QStringLiteral(u"列 2、行 1") << 1 << 1;
        QTest::newRow("down, right") << "Down, Right" << QStringLiteral(u"列 2、行 2") << 4 << 2;
        QTest::newRow("last cell") << "Ctrl+End" << QStringLiteral(u"列 3、行 2") << 5 << 1;
        QTest::newRow("against the edge") << "Left, Up" << QStringLiteral(u"列 1、行 1") << 0 << 0;
    }

    void accessibleCell() {
        QFETCH(QString, keys);
        QFETCH(QString, name);
        QFETCH(int, cell);
        QFETCH(int, announced);

        const bool listening = listenToAccessibility();
        openKinds();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(editor.get());
        QVERIFY(window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral(u"機器操作A.tbl"));
        QCOMPARE(editor->windowHandle()->title(), QStringLiteral(u"パネル編集 - 機器操作A.tbl"));

        accessibleEvents().clear();
        press(picture(), keys);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picture());
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description),
                 kiki::editor::cellSummary(table->GetButton(cell)));
        if (!listening) {
            QSKIP("the platform's accessibility cannot be switched on in this build");
        }
        QCOMPARE(countEvents(picture(), QAccessible::NameChanged), announced);
        QCOMPARE(countEvents(picture(), QAccessible::DescriptionChanged), announced);
    }

    // The pointer is heard as the keys are; a registration is heard at once.
    void accessibleFollowsThePointerAndRegistrations() {
        const bool listening = listenToAccessibility();
        openKinds();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picture());
        accessibleEvents().clear();
        hoverAt(QPoint(100, 45));
        QTRY_COMPARE(editor->HoverIndex(), 5);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral(u"列 3、行 2"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral(u"なし"));
        if (listening) {
            QCOMPARE(countEvents(picture(), QAccessible::NameChanged), 1);
            QCOMPARE(countEvents(picture(), QAccessible::DescriptionChanged), 1);
        }

        const auto command = ModalAction::on<TEditCommandFm>([](TEditCommandFm* d) {
            kiki::test::chooseItem(d->findChild<QComboBox*>(QStringLiteral("Command")),
                                   QStringLiteral(u"閉じる"));
            kiki::test::clickButton(d, "TourokuButton");
        });
        press(picture(), QStringLiteral("Return"));
        QVERIFY(command->ran());
        QVERIFY(editor->IsModified());
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral(u"閉じる"));

        // Outside the grid the picture names itself.
        open(kindsTable(), widerBmp(3, 2));
        iface = QAccessible::queryAccessibleInterface(picture());
        hoverAt(QPoint(120, 10));
        QTRY_COMPARE(editor->HoverIndex(), -1);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral(u"パネルの絵"));
        QCOMPARE(iface->text(QAccessible::Description), QString());
        if (!listening) {
            QSKIP("the platform's accessibility cannot be switched on in this build");
        }
    }

    // Every edit of the highlighted cell's command is heard once: a paste, Delete, an undo and
    // a redo each change what the cell says; a paste that changes nothing says nothing.
    void accessibleHearsEveryEdit() {
        const bool listening = listenToAccessibility();
        if (!listening) {
            QSKIP("the platform's accessibility cannot be switched on in this build");
        }
        openKinds();
        QGuiApplication::clipboard()->clear();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picture());
        hoverAt(QPoint(20, 15)); // cell 0
        QTRY_COMPARE(editor->HoverIndex(), 0);
        press(picture(), QStringLiteral("Ctrl+C"));
        hoverAt(QPoint(100, 45)); // cell 5, empty
        QTRY_COMPARE(editor->HoverIndex(), 5);
        const QString copied = kiki::editor::cellSummary(table->GetButton(0));
        struct Step {
            const char* keys;
            QString description;
            int events;
        };
        const Step steps[] = {
            {"Ctrl+V", copied, 1},
            {"Ctrl+V", copied, 0}, // the same again: no change
            {"Delete", QStringLiteral(u"なし"), 1},
            {"Ctrl+Z", copied, 1},
            {"Ctrl+Y", QStringLiteral(u"なし"), 1},
        };
        for (const Step& step : steps) {
            accessibleEvents().clear();
            press(picture(), QString::fromLatin1(step.keys));
            QCOMPARE(iface->text(QAccessible::Description), step.description);
            QVERIFY2(countEvents(picture(), QAccessible::DescriptionChanged) == step.events,
                     step.keys);
        }
    }

    // The view of commands marks the cells that have one, on the screen only: the saved and
    // the published bitmap are the picture without it.
    void commandViewNeverSaved() {
        openKinds();
        const QImage original = editor->Picture();
        hoverAt(QPoint(100, 45)); // the frame on the empty cell, away from the others
        QTRY_COMPARE(editor->HoverIndex(), 5);
        const QImage plain = shown();

        QTest::keyClick(picture(), Qt::Key_F2);
        QTRY_VERIFY(shown() != plain);
        const QImage marked = shown();
        for (int index = 0; index < 5; ++index) {
            const QRect cell((index % 3) * 40, (index / 3) * 30, 40, 30);
            QVERIFY2(marked.copy(cell) != plain.copy(cell), qPrintable(QString::number(index)));
        }
        QCOMPARE(marked.copy(80, 30, 40, 30), plain.copy(80, 30, 40, 30)); // nothing to mark
        QCOMPARE(editor->Picture(), original);

        // A label and a save while the view is shown.
        const auto input = ModalAction::on<TInputStringFm>([](TInputStringFm* d) {
            kiki::test::typeText(d->VString(), QStringLiteral("L"));
            kiki::test::clickButton(d, "Button1");
        });
        press(picture(), QStringLiteral("Up, Shift+F10"));
        QVERIFY(input->ran());
        const QImage labelled = editor->Picture();
        messages->queueAnswer(MessageBox::Answer::Yes); // publish
        kiki::test::clickButton(editor.get(), "SaveButton");
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"ヴァントレルに反映させますか？")});
        const QString published =
            QDir(TOptionMdl::GetPublishFolder(nullptr)).filePath(QStringLiteral(u"機器操作A.bmp"));
        for (const QString& path : {workPath(QStringLiteral(u"機器操作A.bmp")), published}) {
            const QImage saved =
                kiki::panel::readBmpFile(path).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(saved, labelled);
            QCOMPARE(saved.copy(0, 0, 80, 30), original.copy(0, 0, 80, 30));
        }
        QVERIFY(shown() != labelled); // still marked on the screen

        // The key again takes the view away.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        QTest::keyClick(picture(), Qt::Key_F2);
        hoverAt(QPoint(100, 45));
        QTRY_COMPARE(shown().copy(0, 0, 80, 30), labelled.copy(0, 0, 80, 30));
    }

    // A registration shows in the view as soon as the command editor closes.
    void commandViewFollowsRegistrations() {
        openKinds();
        QTest::keyClick(picture(), Qt::Key_F2);
        press(picture(), QStringLiteral("Down, Right, Right"));
        const QRect empty(80, 30, 40, 30);
        const QImage before = shown().copy(empty.adjusted(2, 2, -2, -2));
        const auto command = ModalAction::on<TEditCommandFm>([](TEditCommandFm* d) {
            kiki::test::chooseItem(d->findChild<QComboBox*>(QStringLiteral("Command")),
                                   QStringLiteral(u"閉じる"));
            kiki::test::clickButton(d, "TourokuButton");
        });
        press(picture(), QStringLiteral("Return"));
        QVERIFY(command->ran());
        QTRY_VERIFY(shown().copy(empty.adjusted(2, 2, -2, -2)) != before);
    }

    void cellMarks_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("codes");
        QTest::addColumn<QString>("text"); // "" for no mark

        QTest::newRow("none") << "    " << 0 << "";
        QTest::newRow("relay 5") << "X5 &" << 0 << QStringLiteral(u"リレー 5");
        QTest::newRow("relay 31") << "XV  " << 0 << QStringLiteral(u"リレー 31");
        QTest::newRow("learned, 3 codes") << "07 +" << 3 << QStringLiteral(u"学習 3");
        QTest::newRow("panel switch") << "Gb  " << 0 << QStringLiteral(u"→b");
        QTest::newRow("external program") << "R0  " << 0 << QStringLiteral(u"外部");
        QTest::newRow("close") << "Q   " << 0 << QStringLiteral(u"閉じる");
        QTest::newRow("unknown code") << "Z   " << 0 << "?";
    }

    // Each kind its short text and a colour of its own, other than the highlight's red.
    void cellMarks() {
        QFETCH(QString, code);
        QFETCH(int, codes);
        QFETCH(QString, text);

        kiki::panel::CButtonInfo cell;
        const QByteArray bytes = code.toLatin1();
        cell.Code = {bytes[0], bytes[1], bytes[2], bytes[3]};
        cell.CodeCount = codes;
        const kiki::editor::CellMark mark = kiki::editor::cellMark(cell);
        QCOMPARE(mark.text, text);
        QCOMPARE(mark.colour.isValid(), !text.isEmpty());
    }

    // Each kind a colour of its own, none the highlight's red.
    void markColours() {
        std::vector<QColor> colours;
        for (const char* code : {"X1  ", "01  ", "GA  ", "R0  ", "Q   ", "Z   "}) {
            kiki::panel::CButtonInfo cell;
            cell.Code = {code[0], code[1], code[2], code[3]};
            const QColor colour = kiki::editor::cellMark(cell).colour;
            QVERIFY2(colour.isValid() && colour.rgb() != red, code);
            for (const QColor& other : colours) {
                QVERIFY2(other != colour, code);
            }
            colours.push_back(colour);
        }
    }

    // F1 lists the editor's keys, wherever the focus is; the window's tooltip names F1 and
    // the view's key.
    void keyHelp_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("picture") << "Picture";
        QTest::newRow("a button") << "SaveQuit";
    }

    void keyHelp() {
        QFETCH(QString, focus);

        openKinds();
        QWidget* target = editor->findChild<QWidget*>(focus);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_F1);
        QCOMPARE(messages->shown().size(), size_t(1));
        const auto& shown = messages->shown()[0];
        QCOMPARE(shown.kind, MessageBox::Kind::Info);
        QCOMPARE(shown.caption, QStringLiteral(u"キー操作"));
        for (const char* key :
             {"Home", "Ctrl+End", "PageDown", "Enter", "Space", "Shift+F10", "Ctrl+Z", "Ctrl+Y",
              "Ctrl+Shift+Z", "Ctrl+C", "Ctrl+V", "Delete", "F2", "Tab", "F1"}) {
            QVERIFY2(shown.text.contains(QLatin1String(key)), key);
        }
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->IsModified());
        QVERIFY(editor->toolTip().contains(QLatin1String("F1")));
        QVERIFY(editor->toolTip().contains(QLatin1String("F2")));
    }
};

KIKI_GUI_TEST_MAIN(PanelEditorKeysTest)
#include "PanelEditorKeysTest.moc"
