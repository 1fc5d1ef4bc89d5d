#pragma once
// What the end-to-end tests share: the main window started against kikipanel-sim as
// `scripts/run --simulate` sets it up, the steps a user takes in the panel editor and the
// command editor, and file comparisons that say where two files differ.
#include "PanelTestSupport.h"
#include "SimProcess.h"

#include <QDialog>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

class TEditCommandFm;
class TPanelEditFm;

// Leaves the calling function once a check (in a helper or in a window's action) has failed,
// so that one fault is reported once instead of cascading through the later steps.
#define KIKI_STOP_ON_FAILURE()                                                                     \
    do {                                                                                           \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace kiki::test {

// The grid of the panels the scenarios create: 4 x 3 buttons of 60 x 30 pixels.
inline constexpr int Columns = 4;
inline constexpr int Rows = 3;
inline constexpr int CellWidth = 60;
inline constexpr int CellHeight = 30;

// The panel every scenario creates, and its files.
QString tableName();  // 機器操作A.tbl
QString bitmapName(); // 機器操作A.bmp
QString publishFile(const QString& name);

class EndToEndTest : public PanelWindowTest {
protected:
    std::unique_ptr<SimProcess> sim;

    // Starts kikipanel-sim, writes the settings as `scripts/run --simulate` does (COM1 the
    // relay board, COM3 the learning unit) and starts the main window, which reads them.
    void startWithSimulator(const QStringList& simArgs);
    // From cleanup(): the windows first, then the simulator.
    void tearDownEndToEnd();

    // Creates panel A (4 x 3 buttons of 60 x 30) through the new-panel tab, answers Yes to
    // the confirmation, and runs editorAction in the panel editor that opens. A failed check
    // in editorAction closes the editor.
    void createPanel(std::function<void(TPanelEditFm*)> editorAction);
    // Opens panel A from the tab "既存ファイル" with "開く" and runs editorAction in its editor.
    void reopenPanel(std::function<void(TPanelEditFm*)> editorAction);
};

// Runs trigger, which opens a modal window of class T and returns once it has closed, with
// action run on that window while it is up. After a failed check the window is closed at
// once, so that the scenario ends without waiting for the watchdog.
template <typename T>
void inModal(const std::function<void()>& trigger, std::function<void(T*)> action) {
    const auto act = ModalAction::on<T>([&action](T* window) {
        action(window);
        if (QTest::currentTestFailed() && window->isVisible()) {
            window->QDialog::done(QDialog::Rejected);
        }
    });
    trigger();
    QVERIFY2(act->ran(), T::staticMetaObject.className());
}

// A window's child by object name; fails the test (and gives nullptr) when there is none.
template <typename T = QWidget> T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(QLatin1String(name))), __FILE__,
                     __LINE__);
    }
    return found;
}

// Moves the pointer onto a cell of the panel editor, so that it is the highlighted one.
void hoverCell(TPanelEditFm* editor, int column, int row);
// A left click on a cell; action runs in the command editor that opens.
void editCell(TPanelEditFm* editor, int column, int row,
              std::function<void(TEditCommandFm*)> action);
// A right click on a cell; the label is typed into "文字列入力" and confirmed with OK.
void labelCell(TPanelEditFm* editor, int column, int row, const QString& label);

// In the command editor: picks a kind in "コマンド" and clicks "登録".
void chooseKind(TEditCommandFm* editor, const QString& kind);
void registerCommand(TEditCommandFm* editor);
// Clicks "リモコン学習追加"; the learning dialog closes by itself when the learn ends.
void learnCode(TEditCommandFm* editor);
// Leaves the command editor with "中止", answering Yes to its question.
void cancelCommandEditor(TEditCommandFm* editor, ScriptedMessageBox& messages);

// Compares a file with the expected bytes. A table file's difference is named by its first
// differing line; other files by their first differing byte.
void compareTableFile(const QString& path, const QByteArray& expected);
void compareFileBytes(const QString& path, const QByteArray& expected);

// The picture (BMP bytes) is the plain grid of the scenarios' panel, drawn independently
// (gridBmp), except inside one cell's frame, where a label has left dark pixels.
void checkLabelOnGrid(const QByteArray& bmp, int column, int row);
// Compares a labelled picture with the committed one. The grid has been checked already, so
// a difference lies in the label's glyphs: the message says so, and the picture got is
// saved in the temporary folder for a look.
void compareLabelledPicture(const QByteArray& bmp, const QByteArray& expected,
                            const QString& expectedName);

// A file of tests/data/e2e.
QByteArray expectedFile(const QString& name);

} // namespace kiki::test
