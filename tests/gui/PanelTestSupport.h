#pragma once
// Helpers for window tests that work on panels: panel files on disk, modal windows driven
// from a timer, and the new-panel tab filled in as a user fills it.
#include "GuiTestSupport.h"
#include "MessageBox.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QWidget;
class TMainPanelFm;
class TOptionMdl;
class TPanelEditFm;

namespace kiki::test {

// The common ground of the panel window tests: for each test a fresh temporary home,
// scripted message boxes and the stray-dialog watchdog; the main window started the way
// the program starts it.
class PanelWindowTest : public QObject {
protected:
    PanelWindowTest();
    ~PanelWindowTest() override;

    TestHome home;
    ModalWatchdog watchdog;
    std::unique_ptr<ScriptedMessageBox> messages;
    std::unique_ptr<TMainPanelFm> form;
    std::unique_ptr<TOptionMdl> options;

    void setUpTest();    // from each test's init()
    void tearDownTest(); // from cleanup(): closes the windows, checks that no dialog strayed
    // Main window, then option module, then show; active when keyboard focus matters.
    void startUp(bool activate = false);
};

// The work folder under the test home's documents folder.
QString workFolder();

// The path of a file of the work folder.
QString workFile(const QString& name);

// Writes bytes to a file of the work folder (created when missing); returns its path.
QString writeWorkFile(const QString& name, const QByteArray& bytes);

// A file's bytes, empty when it cannot be read.
QByteArray readFileBytes(const QString& path);

// A grid bitmap of the given size as BMP bytes, drawn independently of the program's own
// grid drawing: white, black one-pixel frames on each cell's inner edge.
QByteArray gridBmp(int columns, int rows, int width, int height);

// Runs an action on the next modal window of a class (QApplication::activeModalWidget)
// once it is open, for as long as this object lives (at most limitMs).
class ModalAction {
public:
    ModalAction(const char* className, std::function<void(QWidget*)> action, int limitMs = 5000);
    template <typename T>
    static std::unique_ptr<ModalAction> on(std::function<void(T*)> action, int limitMs = 5000) {
        return std::make_unique<ModalAction>(
            T::staticMetaObject.className(), [action](QWidget* w) { action(static_cast<T*>(w)); },
            limitMs);
    }
    bool ran() const { return ran_; }

private:
    QTimer timer_;
    bool ran_ = false;
    int waited_ = 0;
};

// The entries of the new-panel tab, as typed.
struct NewPanelEntries {
    QString identifier;
    QString bitmapName; // a null text keeps the name proposed for the identifier
    QString columns;
    QString rows;
    QString width;
    QString height;
};

// Fills the new-panel tab of a shown and active main window the way a user does (a click
// into each edit, then typing) and clicks "作成". Questions are answered by the scripted
// message box the caller has installed. When the panel editor opens, editorAction runs on
// it; the default clicks "キャンセル".
void createPanelThroughTab(TMainPanelFm& form, const NewPanelEntries& entries,
                           std::function<void(TPanelEditFm*)> editorAction = {});

// Shows the tab "既存ファイル" of a shown main window and clicks the item of the panel's
// table file in its list, as the user selects it (the preview follows the selection).
void selectListedPanel(TMainPanelFm& form, const QString& fileName);

// Types text into a widget: ASCII as key presses, anything else committed by the input
// method, as Japanese text arrives from it.
void typeText(QWidget* widget, const QString& text);
// Types a label over the one the string input opens with, which is selected: Delete for an
// empty label.
void typeLabel(QWidget* edit, const QString& text);

// Clicks a button (push button, radio button or check box) of a window by object name.
void clickButton(QWidget* window, const char* name);

// Replaces the text of a window's edit (by object name) as a user does: a click into it,
// everything selected and deleted, then the new text typed.
void typeInto(QWidget* window, const char* name, const QString& text);

// Picks the item with this text in a drop-down list from the keyboard, one arrow key at a
// time, as a user does; the list reports each step as the user's choice.
void chooseItem(QComboBox* list, const QString& text);

} // namespace kiki::test
