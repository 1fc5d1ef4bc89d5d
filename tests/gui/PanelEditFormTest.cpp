// The panel editor: size and place, the hover frame and what it repaints, clicks on cells,
// labels drawn into the picture, the tooltip, the keys, and every way out with unsaved work.
// Also run at scale factors 2 and 1.25, where a logical pixel is not a device pixel.
#include "PanelEditForm.h"
#include "AtomicWrite.h"
#include "BmpFile.h"
#include "CPanelTable.h"
#include "EditCommandForm.h"
#include "GuiTestSupport.h"
#include "InputStrForm.h"
#include "MessageBox.h"
#include "PanelEditFormPicture.h"
#include "PanelTestSupport.h"
#include "TableFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QWindow>
#include <QtTest>
#include <memory>

using kiki::MessageBox;
using kiki::test::kindsTable;
using kiki::test::ModalAction;
using kiki::test::sj;

namespace {

// Collects the regions the window is asked to repaint.
class PaintRecorder : public QObject {
public:
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

const QString saveQuestion = QStringLiteral(u"ヴァントレルに反映させますか？");
const QString cancelQuestion = QStringLiteral(u"キャンセルして良いですか？");

// A grid row of blank cells.
std::string blankRows(int columns, int rows) {
    std::string s;
    for (int r = 0; r < rows; ++r) {
        s += std::string(static_cast<size_t>(columns) * 4, ' ') + "\r\n";
    }
    return s;
}

QByteArray blankTable(int columns, int rows, int width, int height) {
    return QByteArray::fromStdString(sj("機器操作A.bmp") + "\r\n" + std::to_string(width) + "," +
                                     std::to_string(height) + "," + std::to_string(columns) + "," +
                                     std::to_string(rows) + "\r\n" + blankRows(columns, rows) +
                                     "\r\n" + sj("<バッファローリモコンデータ>") + "\r\n<END>\r\n");
}

QImage whitePicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

QByteArray bmpOf(const QImage& picture) {
    return kiki::panel::bmpFileBytes(picture);
}

// A grab of a widget, one pixel per logical pixel: at a scale factor other than 1 each
// logical pixel is read from the device pixel that holds its centre.
QImage logicalPixels(const QPixmap& grabbed, QSize logical) {
    const QImage device = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = grabbed.devicePixelRatio();
    QImage out(logical, QImage::Format_RGB32);
    for (int y = 0; y < logical.height(); ++y) {
        for (int x = 0; x < logical.width(); ++x) {
            const int dx = std::min(device.width() - 1, int((x + 0.5) * ratio));
            const int dy = std::min(device.height() - 1, int((y + 0.5) * ratio));
            out.setPixel(x, y, device.pixel(dx, dy));
        }
    }
    return out;
}

// A pointer move delivered at a position with a fraction, as at a scale factor of 125 %.
void moveTo(QWidget* widget, QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Pixels darker than mid grey in a rectangle of a picture.
int darkPixels(const QImage& picture, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

} // namespace

class PanelEditFormTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    std::unique_ptr<kiki::panel::CPanelTable> table;
    std::unique_ptr<TPanelEditFm> editor;

    QString tablePath() const {
        return QDir(kiki::test::workFolder()).filePath(QStringLiteral(u"機器操作A.tbl"));
    }
    QString bitmapPath() const {
        return QDir(kiki::test::workFolder()).filePath(QStringLiteral(u"機器操作A.bmp"));
    }

    // Writes the panel, reads and checks it as the main window does, and shows the editor.
    void open(const QByteArray& tableText, const QByteArray& bmp) {
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"), tableText);
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.bmp"), bmp);
        table = std::make_unique<kiki::panel::CPanelTable>();
        QCOMPARE(table->ReadTable(kiki::folders::toPath(tablePath())), QString());
        QCOMPARE(table->CheckBitmap(), QString());
        editor = std::make_unique<TPanelEditFm>(nullptr);
        QVERIFY(editor->Bind(*table));
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }
    void openKinds() { open(kindsTable(), kiki::test::gridBmp(3, 2, 40, 30)); }

    QWidget* picture() const { return editor->PictureWidget(); }

    // The pointer moved over a point of the picture, delivered through the window as the
    // platform delivers it (at a scale factor the cursor's own position would be rounded to
    // device pixels and back).
    void hoverAt(QPoint at) const {
        QTest::mouseMove(editor->windowHandle(), picture()->mapTo(editor.get(), at));
    }

    static QPoint centre(int column, int row) { return {column * 40 + 20, row * 30 + 15}; }

    // A left click whose command editor registers a change of the cell's command (閉じる, or
    // なし on a cell that has 閉じる), or is left without registering.
    bool clickCommandEditor(QPoint at, bool registered) {
        const auto act = ModalAction::on<TEditCommandFm>([registered](TEditCommandFm* d) {
            if (!registered) {
                d->reject();
                return;
            }
            auto* kinds = d->findChild<QComboBox*>(QStringLiteral("Command"));
            kiki::test::chooseItem(kinds, kinds->currentText() == QStringLiteral(u"閉じる")
                                              ? QStringLiteral(u"なし")
                                              : QStringLiteral(u"閉じる"));
            kiki::test::clickButton(d, "TourokuButton");
        });
        QTest::mouseClick(picture(), Qt::LeftButton, {}, at);
        return act->ran();
    }

    // A right click whose string input ends with OK and the text, or with Cancel.
    void rightClickLabel(QPoint at, const QString& text, bool ok = true) {
        const auto act = ModalAction::on<TInputStringFm>([&](TInputStringFm* d) {
            kiki::test::typeLabel(d->VString(), text);
            kiki::test::clickButton(d, ok ? "Button1" : "Button2");
        });
        QTest::mouseClick(picture(), Qt::RightButton, {}, at);
        QVERIFY(act->ran());
    }

    // The picture as the window shows it, highlight and all.
    QImage shown() { return logicalPixels(picture()->grab(), editor->Picture().size()); }

    template <typename T> T* child(const char* name) const {
        return editor->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void init() { setUpTest(); }
    void cleanup() {
        editor.reset();
        table.reset();
        tearDownTest();
    }

    void geometry_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");

        QTest::newRow("3 x 2 of 40 x 30") << 3 << 2 << 40 << 30;
        // The buttons stay reachable beside a picture narrower than they are.
        QTest::newRow("1 x 1 of 1 pixel") << 1 << 1 << 1 << 1;
        QTest::newRow("taller than the screen") << 2 << 40 << 60 << 50;
        QTest::newRow("wider than the screen") << 40 << 2 << 50 << 60;
        QTest::newRow("larger than the screen") << 24 << 24 << 100 << 100;
    }

    // The picture above the 98-pixel button panel, centred on the screen. A picture that
    // does not fit in the screen's available area scrolls, and the buttons stay on the
    // screen; the window is never resizable.
    void geometry() {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, width);
        QFETCH(int, height);

        open(blankTable(columns, rows, width, height),
             bmpOf(whitePicture(columns * width, rows * height)));
        const QSize pictureSize(columns * width, rows * height);
        const QRect available = editor->screen()->availableGeometry();
        const bool fits = pictureSize.width() <= available.width() &&
                          pictureSize.height() + 98 <= available.height();
        QCOMPARE(editor->minimumSize(), editor->size());
        QCOMPARE(editor->maximumSize(), editor->size());
        auto* area = child<QScrollArea>("PictureArea");
        if (fits) {
            const QSize client(std::max(pictureSize.width(), 107), pictureSize.height() + 98);
            QCOMPARE(editor->size(), client);
            QCOMPARE(child<QWidget>("Panel1")->geometry(),
                     QRect(0, pictureSize.height(), client.width(), 98));
            QVERIFY(!area->horizontalScrollBar()->isVisible());
            QVERIFY(!area->verticalScrollBar()->isVisible());
            // By the window's outer size.
            const QRect screen = editor->screen()->geometry();
            const QRect outer = editor->frameGeometry();
            QCOMPARE(outer.topLeft(), QPoint((screen.width() - outer.width()) / 2,
                                             (screen.height() - outer.height()) / 2));
        } else {
            QVERIFY2(available.contains(editor->frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(editor->frameGeometry().x())
                                    .arg(editor->frameGeometry().y())
                                    .arg(editor->frameGeometry().width())
                                    .arg(editor->frameGeometry().height())));
            for (const char* name : {"SaveButton", "SaveQuit", "TyuusiButton"}) {
                const auto* button = child<QPushButton>(name);
                QVERIFY2(
                    available.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())),
                    name);
            }
            QCOMPARE(area->horizontalScrollBar()->isVisible(),
                     pictureSize.width() > available.width());
            QCOMPARE(area->verticalScrollBar()->isVisible(),
                     pictureSize.height() + 98 > available.height());
            // The far corner can be scrolled to, wholly in view, and it takes the pointer.
            const QRect lastCell(pictureSize.width() - width, pictureSize.height() - height, width,
                                 height);
            area->ensureVisible(lastCell.center().x(), lastCell.center().y(), width, height);
            QVERIFY(area->viewport()->rect().contains(
                QRect(picture()->mapTo(area->viewport(), lastCell.topLeft()), lastCell.size())));
            hoverAt(lastCell.center());
            QTRY_COMPARE(editor->HoverIndex(), columns * rows - 1);
        }
        QCOMPARE(editor->windowHandle()->title(), QStringLiteral(u"パネル編集 - 機器操作A.tbl"));
        QVERIFY(!editor->IsModified());
    }

    // The red frame lies two pixels deep inside the highlighted cell, on the window only.
    void hoverFrame() {
        openKinds();
        const QImage original = editor->Picture();
        const QRgb red = qRgb(255, 0, 0);

        hoverAt(centre(1, 0));
        QTRY_COMPARE(editor->HoverIndex(), 1);
        QImage s = shown();
        for (const QPoint p : {QPoint(40, 0), QPoint(41, 1), QPoint(79, 29), QPoint(78, 28),
                               QPoint(60, 0), QPoint(60, 29), QPoint(40, 15), QPoint(79, 15)}) {
            QCOMPARE(s.pixel(p) & 0xffffff, red & 0xffffff);
        }
        for (const QPoint p : {QPoint(42, 2), QPoint(77, 27), QPoint(60, 15), QPoint(39, 0),
                               QPoint(80, 0), QPoint(60, 30)}) {
            QCOMPARE(s.pixel(p), original.pixel(p));
        }
        QCOMPARE(editor->Picture(), original);

        // Into the next cell: the old frame goes, the new one comes.
        hoverAt(centre(2, 1));
        QTRY_COMPARE(editor->HoverIndex(), 5);
        s = shown();
        QCOMPARE(s.copy(0, 0, 80, 30), original.copy(0, 0, 80, 30));
        QCOMPARE(s.pixel(80, 30) & 0xffffff, red & 0xffffff);
        QCOMPARE(s.pixel(81, 31) & 0xffffff, red & 0xffffff);
        QCOMPARE(editor->Picture(), original);
    }

    void repaintedRegions() {
        openKinds();
        PaintRecorder recorder;
        picture()->installEventFilter(&recorder);
        QTest::qWait(50);

        const auto cell = [](int c, int r) { return QRect(c * 40, r * 30, 40, 30); };
        struct Step {
            QPoint to;
            QRegion repainted;
        };
        const Step steps[] = {
            {{5, 5}, QRegion()},                           // cell 0 is framed from the start
            {{35, 25}, QRegion()},                         // same cell: nothing
            {{45, 25}, QRegion(cell(0, 0)) + cell(1, 0)},  // across a boundary: two cells
            {{45, 35}, QRegion(cell(1, 0)) + cell(1, 1)},  // downwards
            {{119, 59}, QRegion(cell(1, 1)) + cell(2, 1)}, // the last pixel of the grid
        };
        for (const Step& step : steps) {
            recorder.region = QRegion();
            hoverAt(step.to);
            QTest::qWait(40);
            QCOMPARE(recorder.region, step.repainted);
        }
    }

    // A click acts on the highlighted cell: cell 0 before the pointer has moved; nothing
    // outside the grid (the last pixel of a picture one pixel larger than the grid).
    void clicks() {
        open(kindsTable(), bmpOf(whitePicture(121, 61)));
        QCOMPARE(editor->HoverIndex(), 0);
        QVERIFY(clickCommandEditor(centre(2, 1), false));
        QVERIFY(!editor->IsModified());

        hoverAt(centre(1, 1));
        QTRY_COMPARE(editor->HoverIndex(), 4);
        QVERIFY(clickCommandEditor(centre(1, 1), true));
        QVERIFY(editor->IsModified());

        hoverAt(QPoint(120, 10));
        QTRY_COMPARE(editor->HoverIndex(), -1);
        QVERIFY(!clickCommandEditor(QPoint(120, 10), true));
        const QImage before = editor->Picture();
        const auto input =
            ModalAction::on<TInputStringFm>([](TInputStringFm* d) { d->accept(); }, 300);
        QTest::mouseClick(picture(), Qt::RightButton, {}, QPoint(120, 10));
        QTest::qWait(400);
        QVERIFY(!input->ran());
        QCOMPARE(editor->Picture(), before);

        // Over the button panel the pointer does not move the highlight.
        hoverAt(centre(0, 0));
        QTRY_COMPARE(editor->HoverIndex(), 0);
        QWidget* panel1 = child<QWidget>("Panel1");
        QTest::mouseMove(editor->windowHandle(), panel1->mapTo(editor.get(), QPoint(60, 90)));
        QTest::qWait(30);
        QCOMPARE(editor->HoverIndex(), 0);
    }

    // A right-click label goes into the picture at the cell's corner + 2, white behind it,
    // and reaches the bitmap file only with a save. It counts as a modification.
    void labels() {
        openKinds();
        const QImage original = editor->Picture();
        hoverAt(centre(1, 1));
        QTRY_COMPARE(editor->HoverIndex(), 4);

        rightClickLabel(centre(1, 1), QStringLiteral("AB"), false);
        QCOMPARE(editor->Picture(), original);

        rightClickLabel(centre(1, 1), QStringLiteral(u"電源"));
        const QImage labelled = editor->Picture();
        QVERIFY(editor->IsModified());
        int dark = 0;
        for (int y = 0; y < labelled.height(); ++y) {
            for (int x = 0; x < labelled.width(); ++x) {
                const bool inLabel = x >= 42 && y >= 32 && x < 79 && y < 59;
                if (!inLabel) {
                    QCOMPARE(labelled.pixel(x, y), original.pixel(x, y));
                } else if (qGray(labelled.pixel(x, y)) < 128) {
                    ++dark;
                }
            }
        }
        QVERIFY(dark > 10);
        QCOMPARE(labelled.pixel(42, 32), qRgb(255, 255, 255)); // the label's white background
        QTRY_COMPARE(shown().copy(42, 32, 20, 10), labelled.copy(42, 32, 20, 10));
        QCOMPARE(kiki::panel::readBmpFile(bitmapPath()),
                 original.convertToFormat(QImage::Format_RGB32));

        kiki::test::clickButton(editor.get(), "SaveButton");
        QCOMPARE(kiki::panel::readBmpFile(bitmapPath()).convertToFormat(QImage::Format_RGB32),
                 labelled);
    }

    void labelsStayInTheirCell_data() {
        QTest::addColumn<QStringList>("labels"); // on cell 1 in turn; "|save|" saves between
        const QString longText = QStringLiteral(u"照明ON゛の照明をすべて消す");
        QTest::newRow("too long for the cell") << QStringList{longText};
        QTest::newRow("long, then short") << QStringList{longText, QStringLiteral("x")};
        QTest::newRow("long, save, short")
            << QStringList{longText, QStringLiteral("|save|"), QStringLiteral(u"幕")};
        QTest::newRow("three on one cell")
            << QStringList{QStringLiteral("WWWW"), longText, QStringLiteral("ab")};
        QTest::newRow("empty takes the label away") << QStringList{longText, QString()};
    }

    // A label is clipped to its cell inside the grid frame, and a new label on a cell
    // leaves nothing of the one before it: the picture is as if only the last label had
    // been written.
    void labelsStayInTheirCell() {
        QFETCH(QStringList, labels);

        // Cell 1 of a row of three, between two labelled neighbours.
        openKinds();
        hoverAt(centre(0, 0));
        QTRY_COMPARE(editor->HoverIndex(), 0);
        rightClickLabel(centre(0, 0), QStringLiteral("left"));
        hoverAt(centre(2, 0));
        QTRY_COMPARE(editor->HoverIndex(), 2);
        rightClickLabel(centre(2, 0), QStringLiteral("right"));
        const QImage before = editor->Picture();

        hoverAt(centre(1, 0));
        QTRY_COMPARE(editor->HoverIndex(), 1);
        for (const QString& label : labels) {
            if (label == QLatin1String("|save|")) {
                kiki::test::clickButton(editor.get(), "SaveButton");
            } else {
                rightClickLabel(centre(1, 0), label);
            }
        }
        const QImage after = editor->Picture();
        const QRect inside(41, 1, 38, 28);
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (!inside.contains(x, y)) {
                    QCOMPARE(after.pixel(x, y), before.pixel(x, y));
                }
            }
        }
        QTRY_COMPARE(shown().copy(42, 2, 36, 26), after.copy(42, 2, 36, 26));

        // The same cell with only the last label on it.
        QImage expected = before;
        if (!labels.last().isEmpty()) {
            editor.reset();
            table.reset();
            openKinds();
            hoverAt(centre(0, 0));
            QTRY_COMPARE(editor->HoverIndex(), 0);
            rightClickLabel(centre(0, 0), QStringLiteral("left"));
            hoverAt(centre(2, 0));
            QTRY_COMPARE(editor->HoverIndex(), 2);
            rightClickLabel(centre(2, 0), QStringLiteral("right"));
            hoverAt(centre(1, 0));
            QTRY_COMPARE(editor->HoverIndex(), 1);
            rightClickLabel(centre(1, 0), labels.last());
            expected = editor->Picture();
            QVERIFY(darkPixels(expected, inside) > 4);
        }
        QCOMPARE(after, expected);
    }

    // Black on white, whatever colours the desktop's theme gives windows' text.
    void labelsAreBlackOnADarkTheme() {
        const QPalette saved = QApplication::palette();
        QPalette dark = saved;
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::ButtonText, Qt::white);
        QApplication::setPalette(dark);
        openKinds();
        hoverAt(centre(1, 1));
        QTRY_COMPARE(editor->HoverIndex(), 4);
        rightClickLabel(centre(1, 1), QStringLiteral(u"電源"));
        const QImage labelled = editor->Picture();
        QApplication::setPalette(saved);
        QVERIFY(darkPixels(labelled, QRect(42, 32, 36, 26)) > 10);
        QCOMPARE(labelled.pixel(42, 32), qRgb(255, 255, 255));
    }

    void pointerFloorsToTheCell_data() {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("cell");

        // At 125 % the last device pixel of a 40-pixel cell (49) has its centre at 39.6.
        QTest::newRow("last device pixel across at 125 %") << QPointF(39.6, 10) << 0;
        QTest::newRow("last device pixel down at 125 %") << QPointF(10, 29.6) << 0;
        QTest::newRow("last device pixel at 150 %") << QPointF(39.67, 29.67) << 0;
        QTest::newRow("half a pixel before the edge") << QPointF(79.5, 10) << 1;
        QTest::newRow("on the edge") << QPointF(80, 30) << 5;
        QTest::newRow("first device pixel at 125 %") << QPointF(40.4, 30.4) << 4;
        QTest::newRow("last pixel of the grid") << QPointF(119.9, 59.9) << 5;
        QTest::newRow("beyond the grid") << QPointF(120.2, 10) << -1;
    }

    // The cell under the pointer is found by flooring its position, so that at a fractional
    // scale factor no device pixel of one cell highlights the next.
    void pointerFloorsToTheCell() {
        QFETCH(QPointF, at);
        QFETCH(int, cell);

        open(kindsTable(), bmpOf(whitePicture(121, 61)));
        moveTo(picture(), QPointF(60, 45)); // cell 4, so that each row moves the highlight
        QCOMPARE(editor->HoverIndex(), 4);
        moveTo(picture(), at);
        QCOMPARE(editor->HoverIndex(), cell);
    }

    // The picture has the first focus, and no button is a default button: Enter on a button
    // neither saves nor (a second time) publishes. On the picture it opens the command editor
    // (the keys' own test).
    void enterNeitherSavesNorPublishes() {
        openKinds();
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        QCOMPARE(QApplication::focusWidget(), picture());
        QVERIFY(picture()->focusPolicy() & Qt::TabFocus);
        QVERIFY(!picture()->accessibleName().isEmpty());
        for (QPushButton* button : editor->findChildren<QPushButton*>()) {
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(button->objectName()));
        }
        QVERIFY(clickCommandEditor(centre(0, 0), true));
        const QByteArray savedTable = kiki::test::readFileBytes(tablePath());
        const QByteArray savedBitmap = kiki::test::readFileBytes(bitmapPath());
        messages->clear();
        messages->queueAnswer(MessageBox::Answer::Yes);

        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        for (const char* name : {"SaveButton", "SaveQuit", "TyuusiButton"}) {
            QWidget* focus = child<QWidget>(name);
            focus->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), focus);
            for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Return}) {
                QTest::keyClick(focus, key);
            }
            QTest::qWait(20);
            QVERIFY2(messages->texts().empty(), name);
            QVERIFY2(editor->isVisible(), name);
            QVERIFY2(editor->IsModified(), name);
            QVERIFY2(kiki::test::readFileBytes(tablePath()) == savedTable, name);
        }
        QCOMPARE(kiki::test::readFileBytes(bitmapPath()), savedBitmap);
    }

    void waysOut_data() {
        QTest::addColumn<QString>("before"); // what the user did first
        QTest::addColumn<QString>("way");    // how the window is left
        QTest::addColumn<int>("answer");     // to the question, when asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");

        const int yes = int(MessageBox::Answer::Yes);
        const int no = int(MessageBox::Answer::No);
        QTest::newRow("nothing, cancel") << ""
                                         << "TyuusiButton" << no << false << true;
        QTest::newRow("editor cancelled, cancel") << "unregistered"
                                                  << "TyuusiButton" << no << false << true;
        QTest::newRow("label, cancel, No") << "label"
                                           << "TyuusiButton" << no << true << false;
        QTest::newRow("label, cancel, Yes") << "label"
                                            << "TyuusiButton" << yes << true << true;
        QTest::newRow("label, close box, No") << "label"
                                              << "close" << no << true << false;
        QTest::newRow("registered, cancel, No") << "registered"
                                                << "TyuusiButton" << no << true << false;
        QTest::newRow("registered, cancel, Yes") << "registered"
                                                 << "TyuusiButton" << yes << true << true;
        QTest::newRow("registered, saved, cancel") << "registered+saved"
                                                   << "TyuusiButton" << no << false << true;
        QTest::newRow("nothing, close box") << ""
                                            << "close" << no << false << true;
        QTest::newRow("registered, close box, No") << "registered"
                                                   << "close" << no << true << false;
        QTest::newRow("registered, close box, Yes") << "registered"
                                                    << "close" << yes << true << true;
        QTest::newRow("nothing, Escape") << ""
                                         << "escape" << no << false << false;
        QTest::newRow("registered, Escape") << "registered"
                                            << "escape" << no << false << false;
    }

    void waysOut() {
        QFETCH(QString, before);
        QFETCH(QString, way);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);

        openKinds();
        const QByteArray savedTable = kiki::test::readFileBytes(tablePath());
        if (before.startsWith(QLatin1String("registered"))) {
            QVERIFY(clickCommandEditor(centre(0, 0), true));
        } else if (before == QLatin1String("unregistered")) {
            QVERIFY(clickCommandEditor(centre(0, 0), false));
        } else if (before == QLatin1String("label")) {
            rightClickLabel(centre(0, 0), QStringLiteral("x"));
        }
        if (before.endsWith(QLatin1String("+saved"))) {
            kiki::test::clickButton(editor.get(), "SaveButton");
            QVERIFY(!editor->IsModified());
        }
        // The caption names the panel, starred while there is something to lose.
        const bool unsaved =
            (before.startsWith(QLatin1String("registered")) || before == QLatin1String("label")) &&
            !before.endsWith(QLatin1String("+saved"));
        QCOMPARE(editor->windowHandle()->title(), QStringLiteral(u"パネル編集 - 機器操作A.tbl") +
                                                      (unsaved ? QStringLiteral("*") : QString()));
        messages->clear();
        messages->queueAnswer(MessageBox::Answer(answer));

        if (way == QLatin1String("close")) {
            editor->close();
        } else if (way == QLatin1String("escape")) {
            QTest::keyClick(editor.get(), Qt::Key_Escape);
        } else {
            kiki::test::clickButton(editor.get(), qPrintable(way));
        }
        QCOMPARE(messages->texts(),
                 asked ? std::vector<QString>{cancelQuestion} : std::vector<QString>{});
        if (asked) {
            QCOMPARE(messages->shown()[0].caption, QStringLiteral(u"注意"));
        }
        QCOMPARE(editor->isVisible(), !closed);
        if (!before.endsWith(QLatin1String("+saved"))) {
            QCOMPARE(kiki::test::readFileBytes(tablePath()), savedTable); // nothing written
        }
    }

    void saves_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("fault"); // -1 none, 0 the bitmap fails, 1 the table file fails
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("closed");

        QTest::newRow("save") << "SaveButton" << -1 << true << false;
        QTest::newRow("save and quit") << "SaveQuit" << -1 << true << true;
        QTest::newRow("save, bitmap fails") << "SaveButton" << 0 << false << false;
        QTest::newRow("save, table fails") << "SaveButton" << 1 << false << false;
        QTest::newRow("save and quit, bitmap fails") << "SaveQuit" << 0 << false << false;
        QTest::newRow("save and quit, table fails") << "SaveQuit" << 1 << false << false;
    }

    // Modified is cleared, and the window closed, only by a save that succeeded; a failed
    // one leaves the editor open with its work and the files as they were.
    void saves() {
        QFETCH(QString, button);
        QFETCH(int, fault);
        QFETCH(bool, saved);
        QFETCH(bool, closed);

        openKinds();
        QVERIFY(clickCommandEditor(centre(0, 0), true));
        rightClickLabel(centre(0, 0), QStringLiteral("L"));
        const QByteArray oldTable = kiki::test::readFileBytes(tablePath());
        const QByteArray oldBitmap = kiki::test::readFileBytes(bitmapPath());
        messages->clear();
        if (fault >= 0) {
            kiki::panel::injectWriteFault(fault, 10);
        }
        kiki::test::clickButton(editor.get(), qPrintable(button));

        QCOMPARE(editor->IsModified(), !saved);
        QCOMPARE(editor->isVisible(), !closed);
        if (saved) {
            QCOMPARE(messages->texts(), std::vector<QString>{saveQuestion});
            QCOMPARE(kiki::panel::readBmpFile(bitmapPath()), editor->Picture());
            kiki::panel::CPanelTable reread;
            QCOMPARE(reread.ReadTable(kiki::folders::toPath(tablePath())), QString());
        } else {
            QCOMPARE(messages->shown().size(), size_t(1));
            QCOMPARE(messages->shown()[0].kind, MessageBox::Kind::Warning);
            // Both files or neither, whichever of them fails.
            QCOMPARE(kiki::test::readFileBytes(tablePath()), oldTable);
            QCOMPARE(kiki::test::readFileBytes(bitmapPath()), oldBitmap);
        }
    }

    void tooltips_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("panelB"); // the panel the switch names has been made

        QTest::newRow("relay") << 0 << 0
                               << QStringLiteral(u"リレー\nリレー番号 5: １秒間ＯＮにする")
                               << false;
        QTest::newRow("learned remote")
            << 1 << 0
            << QStringLiteral(u"学習リモコン送信\n学習コード 2 個、出力 Ｂ黄\n繰り返せるように\n"
                              u"メモ: テレビ電源")
            << false;
        QTest::newRow("panel switch, not made yet")
            << 2 << 0 << QStringLiteral(u"パネル切替\n切替先: 機器操作B.tbl（まだありません）")
            << false;
        QTest::newRow("panel switch, made")
            << 2 << 0 << QStringLiteral(u"パネル切替\n切替先: 機器操作B.tbl") << true;
        QTest::newRow("external program")
            << 0 << 1 << QStringLiteral(u"外部プログラムの実行\nコマンドライン: notepad.exe <a>&b")
            << false;
        QTest::newRow("close") << 1 << 1 << QStringLiteral(u"閉じる") << false;
        QTest::newRow("none") << 2 << 1 << QStringLiteral(u"なし") << false;
    }

    // Drawn by Qt over the highlighted cell, not into the picture.
    void tooltips() {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, panelB);

        if (panelB) {
            kiki::test::writeWorkFile(QStringLiteral(u"機器操作b.tbl"), kindsTable());
        }
        openKinds();
        const QImage original = editor->Picture();
        const QPoint at = centre(column, row);
        // From another cell: the pointer may still be where an earlier row left it.
        hoverAt(centre((column + 1) % 3, row));
        hoverAt(at);
        QTRY_COMPARE(editor->HoverIndex(), row * 3 + column);
        QHelpEvent help(QEvent::ToolTip, at, picture()->mapToGlobal(at));
        QApplication::sendEvent(picture(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(kiki::test::shownText(QToolTip::text()), text);
        QCOMPARE(editor->Picture(), original);
        QToolTip::hideText();
    }

    // The bitmap went away between the check and the editor: the editor says so and is not
    // shown.
    void unreadableBitmapInBind() {
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"), kindsTable());
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.bmp"),
                                  kiki::test::gridBmp(3, 2, 40, 30));
        kiki::panel::CPanelTable t;
        QCOMPARE(t.ReadTable(kiki::folders::toPath(tablePath())), QString());
        QCOMPARE(t.CheckBitmap(), QString());
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.bmp"), QByteArray("BM broken"));
        TPanelEditFm e(nullptr);
        QVERIFY(!e.Bind(t));
        QCOMPARE(messages->texts(),
                 std::vector<QString>{QStringLiteral(u"ＢＭＰファイルが読めません")});
        QCOMPARE(messages->shown()[0].caption, QStringLiteral("Error"));
        QVERIFY(!e.isVisible());
    }
};

KIKI_GUI_TEST_MAIN(PanelEditFormTest)
#include "PanelEditFormTest.moc"
