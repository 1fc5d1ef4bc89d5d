/*
 * Builds the ground that panel window tests stand on: panel files written and read straight from
 * disk, windows started and destroyed in a fixed order, and input sent as real mouse, key and
 * input method events. A modal window holds up the call that opens it, so whatever must happen
 * inside it is handed to a timer beforehand and runs from the window's own event loop. Missing
 * widgets end the process through qFatal, while failed QVERIFY or QCOMPARE checks only leave the
 * helper they stand in, so a caller has to look at QTest::currentTestFailed() before going on.
 */
#include "PanelTestSupport.h"

#include "AtomicWrite.h"
#include "Folders.h"
#include "MainForm.h"
#include "OptionModule.h"
#include "PanelEditForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace kiki::test {

// Defined here, where the form and option module are complete types: the unique_ptr members cannot
// delete the types the header only declares.
PanelWindowTest::PanelWindowTest() = default;
PanelWindowTest::~PanelWindowTest() = default;

void PanelWindowTest::setUpTest() {
    home.reset();
    watchdog.clear();
    messages = std::make_unique<ScriptedMessageBox>();
}

void PanelWindowTest::tearDownTest() {
    panel::clearWriteFault();
    // The windows go while the scripted message box still exists, so it must be reset after them.
    form.reset();
    options.reset();
    messages.reset();
    // Comes last because a failing QCOMPARE returns at once and would skip any cleanup below it.
    QCOMPARE(watchdog.strays(), 0);
}

void PanelWindowTest::startUp(bool activate) {
    form = std::make_unique<TMainPanelFm>();
    options = std::make_unique<TOptionMdl>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (activate) {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
}

QString workFolder() {
    return folders::workFolder();
}

QString workFile(const QString& name) {
    return QDir(workFolder()).filePath(name);
}

QString writeWorkFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(workFolder());
    const QString path = QDir(workFolder()).filePath(name);
    QFile f(path);
    // A short write counts as a failure too, as does the -1 that write returns on an error.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray gridBmp(int columns, int rows, int width, int height) {
    QImage picture(columns * width, rows * height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // With 40 by 30 cells, x = 39 and x = 40 are both black, so neighbouring cells meet in
            // a line two pixels wide, while the picture's outer border is one pixel.
            const bool edge = x % width == 0 || x % width == width - 1 || y % height == 0 ||
                              y % height == height - 1;
            picture.setPixel(x, y, edge ? 0xff000000u : 0xffffffffu);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "bmp").write(picture);
    return bytes;
}

// Must be created before the call that opens the window. The class name is kept as a pointer, so
// its text has to outlive the timer.
ModalAction::ModalAction(const char* className, std::function<void(QWidget*)> action, int limitMs) {
    constexpr int tick = 10;
    timer_.setInterval(tick);
    QObject::connect(&timer_, &QTimer::timeout, [this, className, action, limitMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->inherits(className)) {
            // Stopped before the action, which may run an event loop of its own: another tick
            // there would start the action a second time on the same window.
            timer_.stop();
            ran_ = true;
            action(modal);
            return;
        }
        // Counts ticks, not clock time: with the limit at 5000, the 501st tick without a match
        // reaches 5010 and ends the wait, leaving ran() false. A modal window of another class
        // counts as waiting.
        waited_ += tick;
        if (waited_ > limitMs) {
            timer_.stop();
        }
    });
    timer_.start();
}

void clickButton(QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button) {
        qFatal("no button %s", name);
    }
    // When the click opens a modal window, this returns only after that window has closed.
    QTest::mouseClick(button, Qt::LeftButton);
}

void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            // Qt's key codes for ASCII letters and digits equal the upper-case character, so 'a'
            // gives 0x41, Qt::Key_A. The text sent along carries the real case, and is all that
            // identifies punctuation.
            const auto key = c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode())
                             : c == u' '          ? Qt::Key_Space
                                                  : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

void typeLabel(QWidget* edit, const QString& text) {
    // Typing replaces the selected label, but an empty text would send no key at all and leave the
    // old label standing.
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        typeText(edit, text);
    }
}

void typeInto(QWidget* window, const char* name, const QString& text) {
    auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!edit) {
        qFatal("no edit %s", name);
    }
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    // Deleted separately so that an empty text still empties the edit.
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}

void chooseItem(QComboBox* list, const QString& text) {
    const int target = list->findText(text);
    QVERIFY2(target >= 0, qPrintable(QStringLiteral("no item %1").arg(text)));
    // The bound ends the loop when the list ignores the keys, and the comparison below then fails.
    // With nothing selected the index is -1, so the first key is Down.
    for (int step = 0; step <= list->count() && list->currentIndex() != target; ++step) {
        QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    QCOMPARE(list->currentText(), text);
}

void selectListedPanel(TMainPanelFm& form, const QString& fileName) {
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    tabs->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("TabSheet2")));
    auto* list = form.findChild<QListWidget*>(QStringLiteral("FileListBox"));
    const auto found = list->findItems(fileName, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(fileName));
    // The item's rectangle is relative to the viewport, so the item has to be scrolled into view
    // before its centre can be clicked.
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
    QVERIFY(found.front()->isSelected());
}

void createPanelThroughTab(TMainPanelFm& form, const NewPanelEntries& entries,
                           std::function<void(TPanelEditFm*)> editorAction) {
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    tabs->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("TabSheet1")));
    typeInto(&form, "FileName", entries.identifier);
    // Leaving the identifier proposes a bitmap name; what is typed next replaces it.
    if (entries.bitmapName.isNull()) {
        // The click still moves the focus out of the identifier, which brings the proposal. An
        // empty but non-null name takes the other branch and erases it.
        QTest::mouseClick(form.findChild<QLineEdit*>(QStringLiteral("BmpFileName")),
                          Qt::LeftButton);
    } else {
        typeInto(&form, "BmpFileName", entries.bitmapName);
    }
    typeInto(&form, "YokoSuu", entries.columns);
    typeInto(&form, "TateSuu", entries.rows);
    typeInto(&form, "ButtonWidth", entries.width);
    typeInto(&form, "ButtonHeight", entries.height);
    // Some action has to close the editor, or the click on the button below would not return.
    if (!editorAction) {
        editorAction = [](TPanelEditFm* editor) { clickButton(editor, "TyuusiButton"); };
    }
    // Held in a variable until the click is over, since destroying it stops the timer. Whether an
    // editor opened is not checked here.
    const auto editor = ModalAction::on<TPanelEditFm>(editorAction);
    clickButton(&form, "OK_Button");
}

} // namespace kiki::test
