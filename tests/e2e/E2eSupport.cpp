/*
 * Plays a user's steps through the program's windows and compares the resulting files with
 * expected ones. Control nests: createPanel or reopenPanel opens the panel editor and runs an
 * action in it, and that action may call editCell or labelCell, which open a further modal window
 * and come back once it has closed. A failed check leaves just the function it stands in, so the
 * steps share QTest's failure flag and test it before going on. The simulator has to be started
 * before the main window, and checkLabelOnGrid has to pass before the message of
 * compareLabelledPicture holds true.
 */
#include "E2eSupport.h"

#include "Cp932.h"
#include "EditCommandForm.h"
#include "Folders.h"
#include "InputStrForm.h"
#include "MainForm.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>

namespace kiki::test {

QString tableName() {
    return QStringLiteral(u"機器操作A.tbl");
}

QString bitmapName() {
    return QStringLiteral(u"機器操作A.bmp");
}

QString publishFile(const QString& name) {
    return QDir(folders::publishFolder()).filePath(name);
}

void EndToEndTest::startWithSimulator(const QStringList& simArgs) {
    sim = std::make_unique<SimProcess>(simArgs);
    QVERIFY(sim->ready());
    // The port names come from the running simulator, so it must be ready before this text is
    // composed, and the text must be written before startUp reads it.
    home.writeSettingsText(QStringLiteral("[Env]\nRelayPort=1\nRemoconPort=3\n\n"
                                          "[Ports]\nCOM1=%1\nCOM3=%2\n")
                               .arg(sim->relayOnCom(1), sim->remoconOnCom(3))
                               .toUtf8());
    startUp(true);
    QCOMPARE(OptionMdl->RelayPort, 1);
    QCOMPARE(OptionMdl->RemoconPort, 3);
}

void EndToEndTest::tearDownEndToEnd() {
    tearDownTest();
    sim.reset();
}

void EndToEndTest::createPanel(std::function<void(TPanelEditFm*)> editorAction) {
    // Queued ahead of time, because the question comes up while createPanelThroughTab is still
    // running and nothing here could answer it then.
    messages->queueAnswer(MessageBox::Answer::Yes); // "これで作成しても良いですか?"
    // Tells a panel editor that never opened from one whose action passed; without it, an action
    // that was never run would go unnoticed.
    bool opened = false;
    createPanelThroughTab(*form,
                          {QStringLiteral("A"), QString(), QString::number(Columns),
                           QString::number(Rows), QString::number(CellWidth),
                           QString::number(CellHeight)},
                          [&](TPanelEditFm* editor) {
                              opened = true;
                              editorAction(editor);
                              // The qualified call runs QDialog's own done and bypasses any
                              // override, so closing after a failure cannot be held up by the
                              // editor's own handling.
                              if (QTest::currentTestFailed() && editor->isVisible()) {
                                  editor->QDialog::done(QDialog::Rejected);
                              }
                          });
    QVERIFY2(opened, "the new panel did not open in the panel editor");
}

void EndToEndTest::reopenPanel(std::function<void(TPanelEditFm*)> editorAction) {
    // A failed selection must stop here, or the button would be clicked with the wrong panel
    // selected, or none.
    selectListedPanel(*form, tableName());
    KIKI_STOP_ON_FAILURE();
    inModal<TPanelEditFm>([this] { clickButton(form.get(), "OpenButton"); },
                          std::move(editorAction));
}

void hoverCell(TPanelEditFm* editor, int column, int row) {
    // Through the editor's own window: moving the cursor instead would reach whichever
    // window lies under that point of the offscreen screen, the main window among them. The
    // pointer comes in over the cell's corner: Qt drops a move to where it already is, and
    // an earlier editor may have left it at this cell's centre.
    const QPoint corner(column * CellWidth + 1, row * CellHeight + 1);
    QTest::mouseMove(editor->windowHandle(), corner);
    // For column 1, row 1 the corner is (61, 31) and this second move goes to (91, 46), the middle
    // of the cell; the index awaited below is 1 * 4 + 1 = 5.
    QTest::mouseMove(editor->windowHandle(), corner + QPoint(CellWidth / 2, CellHeight / 2));
    // Retries while events are processed, since the highlight may follow the move late. A timeout
    // returns from this helper alone, which is why its callers check for failure straight
    // afterwards.
    QTRY_COMPARE(editor->HoverIndex(), row * Columns + column);
}

void editCell(TPanelEditFm* editor, int column, int row,
              std::function<void(TEditCommandFm*)> action) {
    hoverCell(editor, column, row);
    KIKI_STOP_ON_FAILURE();
    inModal<TEditCommandFm>(
        [&] {
            // The click is given in the picture widget's coordinates, 5 pixels in from the cell's
            // top left corner: column 2, row 1 gives (125, 35).
            QTest::mouseClick(editor->PictureWidget(), Qt::LeftButton, {},
                              QPoint(column * CellWidth + 5, row * CellHeight + 5));
        },
        [&](TEditCommandFm* commandEditor) {
            QCOMPARE(commandEditor->windowTitle(), QStringLiteral(u"コマンド登録"));
            action(commandEditor);
        });
}

void labelCell(TPanelEditFm* editor, int column, int row, const QString& label) {
    hoverCell(editor, column, row);
    KIKI_STOP_ON_FAILURE();
    // The right click does not return until the input window has closed, so the label is typed and
    // confirmed from inside the action.
    inModal<TInputStringFm>(
        [&] {
            QTest::mouseClick(editor->PictureWidget(), Qt::RightButton, {},
                              QPoint(column * CellWidth + 5, row * CellHeight + 5));
        },
        [&](TInputStringFm* input) {
            QCOMPARE(input->windowTitle(), QStringLiteral(u"文字列入力"));
            typeLabel(input->VString(), label);
            clickButton(input, "Button1");
        });
}

void chooseKind(TEditCommandFm* editor, const QString& kind) {
    // When the control is missing, child has already failed the test; the guard just keeps the
    // null pointer from being used.
    if (auto* list = child<QComboBox>(editor, "Command")) {
        chooseItem(list, kind);
    }
}

void registerCommand(TEditCommandFm* editor) {
    clickButton(editor, "TourokuButton");
    // Both conditions matter: a window still open has refused the command, and one closed with
    // another result has dropped it.
    QVERIFY2(!editor->isVisible() && editor->result() == QDialog::Accepted,
             "the command editor did not accept the command");
}

void learnCode(TEditCommandFm* editor) {
    clickButton(editor, "AddRemokon");
}

void cancelCommandEditor(TEditCommandFm* editor, ScriptedMessageBox& messages) {
    // The answer has to be waiting before the click, because the question is asked during it.
    messages.queueAnswer(MessageBox::Answer::Yes); // "キャンセルしても良いですか？"
    clickButton(editor, "TyuusiButton");
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Rejected));
}

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // QFAIL ends in a plain return, which a function returning a value cannot contain, so the
        // failure is recorded directly. Callers detect it by the failure flag, not by the empty
        // result, which an empty file gives too.
        QTest::qFail(qPrintable(QStringLiteral("cannot read %1").arg(path)), __FILE__, __LINE__);
        return {};
    }
    return f.readAll();
}

} // namespace

void compareTableFile(const QString& path, const QByteArray& expected) {
    const QByteArray actual = readAll(path);
    KIKI_STOP_ON_FAILURE();
    if (actual == expected) {
        return;
    }
    const QList<QByteArray> got = actual.split('\n');
    const QList<QByteArray> want = expected.split('\n');
    for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
        QByteArray g = i < got.size() ? got[i] : QByteArray("(end of file)");
        QByteArray w = i < want.size() ? want[i] : QByteArray("(end of file)");
        if (g != w) {
            // Splitting at the line feed leaves the carriage return on the line; spelling it out
            // makes a difference in line endings visible in the message.
            g.replace('\r', "\\r");
            w.replace('\r', "\\r");
            QFAIL(qPrintable(
                QStringLiteral("%1 differs at line %2:\n  got      [%3]\n"
                               "  expected [%4]")
                    .arg(path)
                    .arg(i + 1)
                    .arg(cp932::toUnicode(g.toStdString()), cp932::toUnicode(w.toStdString()))));
        }
    }
}

void compareFileBytes(const QString& path, const QByteArray& expected) {
    const QByteArray actual = readAll(path);
    KIKI_STOP_ON_FAILURE();
    if (actual == expected) {
        return;
    }
    // Counts the bytes both have in common, so the position reported starts from 0. When one is
    // the beginning of the other, it is the shorter length: "abc" against "abcd" differs from byte
    // 3 on.
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    QFAIL(qPrintable(QStringLiteral("%1 differs from byte %2 on (%3 bytes, expected %4)")
                         .arg(path)
                         .arg(at)
                         .arg(actual.size())
                         .arg(expected.size())));
}

namespace {

// Saves a picture that failed a check in the temporary folder; says where, for the message.
QString keptForALook(const QByteArray& bmp, const QString& name) {
    const QString path = QDir::temp().filePath(QStringLiteral("kikipanel-e2e-") + name);
    QFile f(path);
    // A failed save is put into words instead of failing a check, because the result goes into the
    // message of a failure being reported.
    if (!f.open(QIODevice::WriteOnly) || f.write(bmp) != bmp.size()) {
        return QStringLiteral("the picture got could not be saved");
    }
    return QStringLiteral("the picture got is %1").arg(path);
}

} // namespace

void checkLabelOnGrid(const QByteArray& bmp, int column, int row) {
    // Both pictures are brought to one pixel format, so that the comparison is of colours and does
    // not depend on how each BMP stores them.
    const QImage got = QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB32);
    const QImage grid = QImage::fromData(gridBmp(Columns, Rows, CellWidth, CellHeight), "BMP")
                            .convertToFormat(QImage::Format_RGB32);
    // The loop below reads the grid at the picture's coordinates, so the sizes must agree first.
    QCOMPARE(got.size(), grid.size());
    // The label starts 2 pixels in; a glyph's antialiased edge may reach one pixel beyond
    // its text box (the dakuten of ビ does), never the cell's frame.
    const QRect labelBox(column * CellWidth + 1, row * CellHeight + 1, CellWidth - 2,
                         CellHeight - 2);
    int dark = 0;
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            if (got.pixel(x, y) == grid.pixel(x, y)) {
                continue;
            }
            QVERIFY2(labelBox.contains(x, y),
                     qPrintable(QStringLiteral("the picture differs from the plain grid at "
                                               "(%1, %2), outside the frame of cell (%3, %4); "
                                               "%5")
                                    .arg(x)
                                    .arg(y)
                                    .arg(column)
                                    .arg(row)
                                    .arg(keptForALook(bmp, QStringLiteral("unexpected.bmp")))));
            // Pale antialiased pixels may differ from the grid without counting; those darker than
            // middle grey are taken as strokes of the label.
            dark += qGray(got.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    // An unchanged grid passes the loop with no difference at all, so this minimum is what proves
    // that a label was drawn.
    QVERIFY2(dark >= 20, qPrintable(QStringLiteral("no label in cell (%1, %2): %3 dark pixels")
                                        .arg(column)
                                        .arg(row)
                                        .arg(dark)));
}

void compareLabelledPicture(const QByteArray& bmp, const QByteArray& expected,
                            const QString& expectedName) {
    if (bmp == expected) {
        return;
    }
    QFAIL(qPrintable(
        QStringLiteral("the grid is right but the label is drawn differently from "
                       "tests/data/e2e/%1 (another font, or another rendering of it?); %2")
            .arg(expectedName, keptForALook(bmp, expectedName))));
}

QByteArray expectedFile(const QString& name) {
    // A missing file fails the test inside readAll and yields empty bytes; the table and byte
    // comparisons then stop at the failure flag instead of reporting a second difference.
    return readAll(QStringLiteral(KIKI_TEST_DATA "/e2e/") + name);
}

} // namespace kiki::test
