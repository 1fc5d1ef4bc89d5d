// A seeded random-use test of the real windows: from the main window, thousands of random
// user actions (clicks on any enabled control or cell, keys, typed and pasted text, answers
// to every box, learns and test sends with the unit answering or silent, saves, publishes,
// reopening, more panels), checking after each one what no user action may break:
// - the event loop stays alive (a guard thread ends the run when no action comes for a minute),
// - every table file in the work and publish folders reads without a question, its bitmap
//   fits, and its canonical text is a fixed point (read and written again, the same bytes),
// - nothing is written outside those folders (but the settings file),
// - no work is lost, judged by state: while the panel editor holds no unsaved step, and when
//   it closes without the user giving its changes up, its picture and table text are the
//   saved files; a publish leaves the published files equal to the saved ones;
// - undo is exact and no change goes past it: at any undo index the panel is what it was when
//   the editor was last there, and the panel never changes without a step;
// - a paste or Delete changes the highlighted cell and no other;
// - the labels kept beside a saved panel are the editor's known labels and belong to its
//   saved bitmap: each, drawn on its cell's pixels without label, gives the saved cell, so
//   that a label replaced after the panel is opened again leaves no trace.
// On failure the seed and the action list are printed; the same seed replays the run
// (device timing aside). KIKI_RANDOM_USE="seed:actions" runs one chosen run instead of the
// short set.
#include "E2eSupport.h"

#include "BmpFile.h"
#include "CPanelTable.h"
#include "CellClipboard.h"
#include "Cp932.h"
#include "EditCommandForm.h"
#include "Folders.h"
#include "GakusyuuForm.h"
#include "InputStrForm.h"
#include "LabelSidecar.h"
#include "MainForm.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelLabels.h"
#include "PanelUndo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace kiki;
using namespace kiki::test;

namespace {

QString panelCancelQuestion() {
    return QStringLiteral(u"キャンセルして良いですか？");
}

// Texts a user types or pastes: numbers in both widths, names of panels and bitmaps,
// Japanese, and what the file format or code page 932 cannot hold.
const QStringList& typedTexts() {
    static const QStringList texts = {
        QStringLiteral("A"),
        QStringLiteral("B"),
        QStringLiteral("a"),
        QStringLiteral("L"),
        QStringLiteral("3"),
        QStringLiteral(u"３"),
        QStringLiteral(u"１２"),
        QStringLiteral("0"),
        QStringLiteral("31"),
        QStringLiteral("32"),
        QStringLiteral("-1"),
        QStringLiteral("ab"),
        QStringLiteral(u"照明"),
        QStringLiteral(u"照明ON゛の照明をすべて"),
        QStringLiteral(u"テレビ"),
        QStringLiteral("\t"),
        QString(QChar(0)),
        QStringLiteral("\x1a"),
        QStringLiteral(u"🙂"),
        QStringLiteral(u"①"),
        QStringLiteral(u"表示"),
        QString(300, QChar(u'長')),
        QStringLiteral("..\\x"),
        QStringLiteral("../x"),
        QStringLiteral("notepad.exe"),
        QStringLiteral(u"機器操作A.bmp"),
        QStringLiteral("grid.BMP"),
        QStringLiteral("x.tbl"),
        QStringLiteral("CON"),
        QString(),
    };
    return texts;
}

class RandomUser : public QObject, public MessageBox::Handler {
public:
    RandomUser(quint32 seed, int actions, SimProcess& sim, TMainPanelFm& main,
               const QString& settingsFile)
        : seed_(seed), wanted_(actions), rng_(seed), sim_(sim), main_(main) {
        previous_ = MessageBox::setHandler(this);
        settings_ = QFileInfo(settingsFile).absoluteFilePath();
        // The test's own home (documents, settings) and the program's home.
        roots_ = {QFileInfo(folders::documents()).absolutePath(), QDir::homePath()};
#ifdef Q_OS_WIN
        // The profile holds folders that every other program writes to as well: the temporary
        // folder (where the test's own home lies, walked as a root) and the user's shell
        // folders, which a whole walk of would take long. Those are not walked; in the shell
        // folders only the program's own folders are looked for.
        sharedFolders_.insert(QDir(QDir::tempPath()).absolutePath());
        for (auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                              QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
                              QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation}) {
            const QString folder = QStandardPaths::writableLocation(location);
            if (!folder.isEmpty()) {
                sharedFolders_.insert(QDir(folder).absolutePath());
            }
        }
#endif
        outside_ = filesOutsideTheFolders();
    }
    ~RandomUser() override {
        MessageBox::setHandler(previous_);
    }

    // Runs the actions, then closes every window it opened. False on a fault.
    bool run() {
        std::atomic<bool> stop{false};
        lastTick_ = now();
        std::thread guard([this, &stop] {
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                if (now() - lastTick_ > 60000) {
                    std::fprintf(stderr, "no action for a minute: the event loop is stuck\n%s",
                                 qPrintable(report()));
                    std::fflush(stderr);
                    std::abort();
                }
            }
        });
        QTimer::singleShot(0, this, [this] { tick(); });
        loop_.exec();
        stop = true;
        guard.join();
        return failure_.isEmpty();
    }

    QString report() {
        std::lock_guard lock(logMutex_);
        QString r = QStringLiteral("seed %1, %2 actions: %3\n")
                        .arg(seed_)
                        .arg(done_)
                        .arg(failure_.isEmpty() ? QStringLiteral("no fault") : failure_);
        const qsizetype from = std::max<qsizetype>(0, log_.size() - 400);
        if (from > 0) {
            r += QStringLiteral("... (%1 earlier lines)\n").arg(from);
        }
        for (qsizetype i = from; i < log_.size(); ++i) {
            r += log_[i] + u'\n';
        }
        return r;
    }
    int actionsDone() const {
        return done_;
    }
    QString failure() const {
        return failure_;
    }
    int questions() const {
        return questions_;
    }
    // What the run reached: panel editors opened, registrations and labels accepted.
    int editorsOpened() const {
        return editorsOpened_;
    }
    int changesAccepted() const {
        return changesTotal_;
    }
    int statesChecked() const {
        return statesChecked_;
    }
    int labelsFilesChecked() const {
        return labelsFilesChecked_;
    }
    int knownLabelsReplaced() const {
        return knownLabelsReplaced_;
    }

    MessageBox::Answer show(QWidget*, MessageBox::Kind kind, const QString& caption,
                            const QString& text) override {
        if (kind != MessageBox::Kind::Question) {
            note(QStringLiteral("  box [%1] %2").arg(caption, text));
            if (kind == MessageBox::Kind::Warning) {
                publishPending_ = false; // a failed publish (or save) is reported, not checked
            }
            return MessageBox::Answer::Ok;
        }
        ++questions_;
        // Winding down, every question is answered so that windows close.
        const bool yes = windingDown_ || rng_.bounded(2) == 0;
        note(QStringLiteral("  question [%1] %2 -> %3")
                 .arg(caption, text, yes ? QStringLiteral("Yes") : QStringLiteral("No")));
        if (yes && text == panelCancelQuestion()) {
            discarded_ = true;
        }
        if (yes && text == QStringLiteral(u"ヴァントレルに反映させますか？")) {
            publishPending_ = true;
        }
        return yes ? MessageBox::Answer::Yes : MessageBox::Answer::No;
    }

private:
    static qint64 now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void note(const QString& line) {
        std::lock_guard lock(logMutex_);
        log_ << line;
    }

    void fail(const QString& why) {
        if (failure_.isEmpty()) {
            failure_ = why;
            note(QStringLiteral("FAULT: ") + why);
        }
    }

    // One step: watch what the last action did, check the files, then act again. The next
    // step is scheduled first, so that an action that opens a modal window is followed by
    // steps inside that window's event loop.
    void tick() {
        lastTick_ = now();
        // A click through the window system lets QtTest process events before it returns;
        // a step then would act while the last one is only half done (a closed editor's
        // caller not yet back), which no user can do. Steps run in a window's own event
        // loop only.
        const int level = QThread::currentThread()->loopLevel();
        if (!acting_.empty() && acting_.back() >= level) {
            QTimer::singleShot(1, this, [this] { tick(); });
            return;
        }
        watchWindows();
        checkEditorState();
        if (++ticks_ % 4 == 0) {
            checkFiles();
        }
        if (!failure_.isEmpty() || done_ >= wanted_) {
            windDown();
            return;
        }
        int next = static_cast<int>(rng_.bounded(1, 12));
        const int pause = pending_;
        pending_ = 0;
        QTimer::singleShot(next + pause, this, [this] { tick(); });
        ++done_;
        acting_.push_back(level);
        act();
        acting_.pop_back();
    }

    QWidget* top() const {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            return popup;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            return modal;
        }
        return &main_;
    }

    template <typename T> QList<T*> usable(QWidget* window) const {
        QList<T*> found;
        for (T* w : window->findChildren<T*>()) {
            if (w->isVisible() && w->isEnabled() && w->window() == window) {
                found << w;
            }
        }
        return found;
    }

    QString describe(QWidget* w) const {
        QString what = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty()) {
            what += u' ' + w->objectName();
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            what += QStringLiteral(" \"%1\"").arg(b->text());
        }
        return what + QStringLiteral(" in ") + w->window()->windowTitle();
    }

    QString randomText() {
        if (rng_.bounded(2) == 0) {
            const QString n = QString::number(rng_.bounded(1, 80));
            if (rng_.bounded(3) != 0) {
                return n;
            }
            QString wide;
            for (QChar c : n) {
                wide += QChar(c.unicode() - u'0' + u'０');
            }
            return wide;
        }
        const QStringList& texts = typedTexts();
        return texts[static_cast<qsizetype>(rng_.bounded(static_cast<quint32>(texts.size())))];
    }

    void act() {
        QWidget* window = top();
        if (window->windowType() == Qt::Popup) {
            note(QStringLiteral("Escape in a popup"));
            QTest::keyClick(window, Qt::Key_Escape);
            return;
        }
        const int roll = static_cast<int>(rng_.bounded(100));
        auto* editor = qobject_cast<TPanelEditFm*>(window);
        if (editor) {
            // The panel editor's three buttons all end or save the session: most of what a
            // user does there is on the picture.
            if (roll < 50) {
                clickPicture(editor, roll < 36 ? Qt::LeftButton : Qt::RightButton);
            } else if (roll < 58) {
                clickAButton(window);
            } else if (roll < 80) {
                pressAnEditorKey(editor);
            } else if (roll < 85) {
                copyACommandElsewhere(editor);
            } else if (roll < 88) {
                note(QStringLiteral("close box of the panel editor"));
                window->close();
            } else if (roll < 90) {
                changeTheUnit();
            } else {
                pending_ = static_cast<int>(rng_.bounded(100, 600));
                note(QStringLiteral("wait %1 ms").arg(pending_));
            }
        } else if (qobject_cast<TEditCommandFm*>(window) && roll < 10) {
            registerAKind(window);
        } else if (qobject_cast<TEditCommandFm*>(window) && roll < 25) {
            // The kind of command decides which controls there are: learns and sends only
            // come with the learned-remote kind.
            stepAList(window);
        } else if (window == &main_ && roll < 20) {
            mainWindowStep(roll);
        } else if (qobject_cast<TInputStringFm*>(window) && roll < 45) {
            // A label is typed before it is given.
            typeSomething(window);
        } else if (roll < 55) {
            clickAButton(window);
        } else if (roll < 70) {
            typeSomething(window);
        } else if (roll < 80) {
            pressAKey(window);
        } else if (roll < 87) {
            stepAList(window);
        } else if (roll < 90 && window != &main_) {
            note(QStringLiteral("close box of ") + window->windowTitle());
            window->close();
        } else if (roll < 92) {
            changeTheUnit();
        } else {
            pending_ = static_cast<int>(rng_.bounded(100, 600));
            note(QStringLiteral("wait %1 ms").arg(pending_));
        }
    }

    void clickAButton(QWidget* window) {
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* b : usable<QAbstractButton>(window)) {
            // The exit button ends the program: a run does not restart it.
            if (window == &main_ && b->objectName() == QLatin1String("CancelButton")) {
                continue;
            }
            buttons << b;
        }
        if (buttons.isEmpty()) {
            return;
        }
        QAbstractButton* b = buttons[rng_.bounded(static_cast<quint32>(buttons.size()))];
        // The settings button only acts with Shift held.
        const bool shift = rng_.bounded(10) == 0;
        note(QStringLiteral("click %1%2").arg(describe(b), shift ? QStringLiteral(" +Shift") : ""));
        QTest::mouseClick(b, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                          b->rect().center());
    }

    void typeSomething(QWidget* window) {
        const QList<QLineEdit*> edits = usable<QLineEdit>(window);
        if (edits.isEmpty()) {
            return;
        }
        QLineEdit* edit = edits[rng_.bounded(static_cast<quint32>(edits.size()))];
        const QString text = randomText();
        const int how = static_cast<int>(rng_.bounded(3));
        QTest::mouseClick(edit, Qt::LeftButton);
        if (how == 0) {
            edit->selectAll();
        }
        bool plain = true;
        for (QChar c : text) {
            plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        }
        if (plain && how != 2) {
            note(QStringLiteral("type \"%1\" into %2").arg(text, describe(edit)));
            typeText(edit, text);
        } else {
            note(QStringLiteral("paste \"%1\" into %2").arg(text, describe(edit)));
            edit->insert(text);
        }
    }

    void pressAKey(QWidget* window) {
        static const Qt::Key keys[] = {Qt::Key_Escape, Qt::Key_Return,  Qt::Key_Enter,
                                       Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Up,
                                       Qt::Key_Down,   Qt::Key_Left,    Qt::Key_Right,
                                       Qt::Key_Space,  Qt::Key_Delete,  Qt::Key_Backspace};
        const Qt::Key key = keys[rng_.bounded(static_cast<quint32>(std::size(keys)))];
        QWidget* target = window->focusWidget() && window->focusWidget()->window() == window
                              ? window->focusWidget()
                              : window;
        note(QStringLiteral("key %1 on %2").arg(QKeySequence(key).toString(), describe(target)));
        QTest::keyClick(target, key);
    }

    void stepAList(QWidget* window) {
        const QList<QComboBox*> lists = usable<QComboBox>(window);
        if (lists.isEmpty()) {
            return;
        }
        QComboBox* list = lists[rng_.bounded(static_cast<quint32>(lists.size()))];
        const bool down = rng_.bounded(3) != 0;
        note(QStringLiteral("%1 in %2").arg(down ? "Down" : "Up", describe(list)));
        QTest::keyClick(list, down ? Qt::Key_Down : Qt::Key_Up);
    }

    void clickPicture(TPanelEditFm* editor, Qt::MouseButton button) {
        // Mostly on a cell of the picture; sometimes anywhere in the window (the buttons,
        // outside the grid), as a hurried hand clicks.
        QWindow* handle = editor->windowHandle();
        if (!handle) {
            return;
        }
        QPoint at(static_cast<int>(rng_.bounded(std::max(1, editor->width()))),
                  static_cast<int>(rng_.bounded(std::max(1, editor->height()))));
        const panel::CPanelTable* table = editor->PanelTable();
        QWidget* picture = editor->PictureWidget();
        if (table && picture && rng_.bounded(5) != 0 && table->GetColumns() > 0 &&
            table->GetRows() > 0) {
            const int column =
                static_cast<int>(rng_.bounded(static_cast<quint32>(table->GetColumns())));
            const int row = static_cast<int>(rng_.bounded(static_cast<quint32>(table->GetRows())));
            const QPoint inPicture(column * table->GetButtonWidth() + table->GetButtonWidth() / 2,
                                   row * table->GetButtonHeight() + table->GetButtonHeight() / 2);
            at = picture->mapTo(editor, inPicture);
            // A right click goes to a labelled cell as often as not: labels are replaced,
            // within a session and after the panel is opened again.
            std::vector<int> labelled;
            for (int i = 0; i < table->GetColumns() * table->GetRows(); ++i) {
                if (editor->KnownLabel(i)) {
                    labelled.push_back(i);
                }
            }
            if (button == Qt::RightButton && !labelled.empty() && rng_.bounded(2) == 0) {
                const int i = labelled[rng_.bounded(static_cast<quint32>(labelled.size()))];
                at = picture->mapTo(editor,
                                    QPoint(i % table->GetColumns() * table->GetButtonWidth() +
                                               table->GetButtonWidth() / 2,
                                           i / table->GetColumns() * table->GetButtonHeight() +
                                               table->GetButtonHeight() / 2));
            }
        }
        note(QStringLiteral("%1 click at (%2, %3) in the panel editor")
                 .arg(button == Qt::LeftButton ? "left" : "right")
                 .arg(at.x())
                 .arg(at.y()));
        QTest::mouseMove(handle, at + QPoint(1, 1));
        QTest::mouseMove(handle, at);
        QTest::mouseClick(handle, button, {}, at);
    }

    // The panel editor's own keys as well as the common ones. A paste or Delete is watched:
    // only the highlighted cell may change.
    void pressAnEditorKey(TPanelEditFm* editor, std::optional<QKeyCombination> chosen = {},
                          bool mayPoint = true) {
        // Undo and redo come often: a user goes back and forth over what was done.
        static const QKeyCombination keys[] = {Qt::CTRL | Qt::Key_Z,
                                               Qt::CTRL | Qt::Key_Z,
                                               Qt::CTRL | Qt::Key_Z,
                                               Qt::CTRL | Qt::Key_Y,
                                               Qt::CTRL | Qt::Key_Y,
                                               Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
                                               Qt::CTRL | Qt::Key_C,
                                               Qt::CTRL | Qt::Key_V,
                                               Qt::CTRL | Qt::Key_V,
                                               QKeyCombination(Qt::Key_Delete),
                                               QKeyCombination(Qt::Key_F2),
                                               Qt::SHIFT | Qt::Key_F10,
                                               QKeyCombination(Qt::Key_Menu),
                                               QKeyCombination(Qt::Key_F1),
                                               QKeyCombination(Qt::Key_Up),
                                               QKeyCombination(Qt::Key_Down),
                                               QKeyCombination(Qt::Key_Left),
                                               QKeyCombination(Qt::Key_Right),
                                               QKeyCombination(Qt::Key_Return),
                                               QKeyCombination(Qt::Key_Space),
                                               QKeyCombination(Qt::Key_Escape),
                                               QKeyCombination(Qt::Key_Tab)};
        const QKeyCombination key =
            chosen ? *chosen : keys[rng_.bounded(static_cast<quint32>(std::size(keys)))];
        if (mayPoint && rng_.bounded(2) == 0) {
            hoverACell(editor); // the pointer on a cell first, as a user points at one
        }
        QWidget* target = editor->focusWidget() && editor->focusWidget()->window() == editor
                              ? editor->focusWidget()
                              : editor;
        note(QStringLiteral("key %1 on %2").arg(QKeySequence(key).toString(), describe(target)));
        const bool watched =
            key == (Qt::CTRL | Qt::Key_V) || key == QKeyCombination(Qt::Key_Delete);
        undoKeyPressed_ = key == (Qt::CTRL | Qt::Key_Z) || key == (Qt::CTRL | Qt::Key_Y) ||
                          key == (Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        // The keyboard goes to the active window; the editor's keys act only there.
        editor->activateWindow();
        const bool active = QTest::qWaitForWindowActive(editor, 500);
        const int highlighted = editor->HoverIndex();
        const std::vector<QByteArray> before =
            watched ? cellsOf(editor) : std::vector<QByteArray>{};
        // What the paste should leave in the highlighted cell, worked out on a copy.
        std::optional<QByteArray> expected;
        if (key == (Qt::CTRL | Qt::Key_V) && highlighted >= 0 && editor->PanelTable()) {
            const editor::ClipboardCell clip =
                editor::clipboardCell(QGuiApplication::clipboard()->mimeData());
            panel::CPanelTable copy = *editor->PanelTable();
            if (clip.clip) {
                editor::registerClip(*clip.clip, copy, copy.GetButton(highlighted));
            }
            expected = editor::encodeCell(copy.GetButton(highlighted));
        }
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        if (!watched || !active || !editor->PanelTable() ||
            QApplication::activeModalWidget() != editor) {
            return;
        }
        const std::vector<QByteArray> after = cellsOf(editor);
        if (expected && highlighted < static_cast<int>(after.size()) &&
            after[static_cast<size_t>(highlighted)] != *expected) {
            fail(QStringLiteral("Ctrl+V left cell %1 without the command on the clipboard")
                     .arg(highlighted));
            return;
        }
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
            if (before[i] != after[i] && static_cast<int>(i) != highlighted) {
                fail(QStringLiteral("%1 changed cell %2, not the highlighted cell %3")
                         .arg(QKeySequence(key).toString())
                         .arg(i)
                         .arg(highlighted));
                return;
            }
        }
        if (key == QKeyCombination(Qt::Key_Delete) && highlighted >= 0 &&
            editor->PanelTable()->GetButton(highlighted).GetCode()[0] != ' ') {
            fail(QStringLiteral("Delete left cell %1 with a command").arg(highlighted));
        }
    }

    // A user copies a cell that has a command and pastes it onto another.
    void copyACommandElsewhere(TPanelEditFm* editor) {
        const panel::CPanelTable* table = editor->PanelTable();
        if (!table) {
            return;
        }
        std::vector<int> withCommand;
        for (size_t i = 0; i < table->Buttons.size(); ++i) {
            if (table->Buttons[i].GetCode()[0] != ' ') {
                withCommand.push_back(static_cast<int>(i));
            }
        }
        if (withCommand.empty()) {
            return;
        }
        const int from = withCommand[rng_.bounded(static_cast<quint32>(withCommand.size()))];
        hoverACell(editor, from);
        pressAnEditorKey(editor, Qt::CTRL | Qt::Key_C, false);
        hoverACell(editor);
        pressAnEditorKey(editor, Qt::CTRL | Qt::Key_V, false);
    }

    // A kind chosen and registered at once, as a user who knows what the cell should do.
    void registerAKind(QWidget* window) {
        auto* kinds = window->findChild<QComboBox*>(QStringLiteral("Command"));
        if (!kinds || !kinds->isEnabled() || kinds->count() == 0) {
            return;
        }
        const QString kind = kinds->itemText(
            static_cast<int>(rng_.bounded(static_cast<quint32>(std::min(kinds->count(), 6)))));
        note(QStringLiteral("choose %1 and register").arg(kind));
        chooseItem(kinds, kind);
        for (const char* field : {"RelayNumber", "PanelName", "GaibuCommand"}) {
            auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(field));
            if (edit && edit->isVisible() && edit->text().isEmpty()) {
                typeInto(window, field,
                         QString::fromLatin1(field) == QLatin1String("GaibuCommand")
                             ? QStringLiteral("notepad.exe")
                             : QString::number(rng_.bounded(0, 9)));
            }
        }
        clickButton(window, "TourokuButton");
    }

    void hoverACell(TPanelEditFm* editor, int index = -1) {
        const panel::CPanelTable* table = editor->PanelTable();
        QWindow* handle = editor->windowHandle();
        if (!table || !handle || table->GetColumns() <= 0 || table->GetRows() <= 0) {
            return;
        }
        int column = static_cast<int>(rng_.bounded(static_cast<quint32>(table->GetColumns())));
        int row = static_cast<int>(rng_.bounded(static_cast<quint32>(table->GetRows())));
        if (index >= 0) {
            column = index % table->GetColumns();
            row = index / table->GetColumns();
        }
        const QPoint at = editor->PictureWidget()->mapTo(
            editor, QPoint(column * table->GetButtonWidth() + table->GetButtonWidth() / 2,
                           row * table->GetButtonHeight() + table->GetButtonHeight() / 2));
        note(QStringLiteral("pointer to cell %1").arg(row * table->GetColumns() + column));
        QTest::mouseMove(handle, at + QPoint(1, 1));
        QTest::mouseMove(handle, at);
    }

    static std::vector<QByteArray> cellsOf(const TPanelEditFm* editor) {
        std::vector<QByteArray> cells;
        if (const panel::CPanelTable* table = editor->PanelTable()) {
            for (const auto& b : table->Buttons) {
                cells.push_back(editor::encodeCell(b));
            }
        }
        return cells;
    }

    // The panel an editor holds: its table text and picture.
    struct EditorState {
        QByteArray table;
        QImage picture;
        bool operator==(const EditorState& o) const {
            return table == o.table && picture == o.picture;
        }
    };
    static EditorState stateOf(const TPanelEditFm* editor) {
        EditorState s;
        if (const panel::CPanelTable* table = editor->PanelTable()) {
            if (const auto text = table->TableText()) {
                s.table = QByteArray::fromStdString(*text);
            }
        }
        s.picture = editor->Picture();
        return s;
    }
    // The saved files of the editor's panel, read as the editor would hold them.
    static EditorState savedState(const TPanelEditFm* editor) {
        EditorState s;
        const panel::CPanelTable* table = editor->PanelTable();
        // As read back: a new panel's first table file is not yet in the writer's form.
        ScriptedMessageBox quiet(MessageBox::Answer::Yes);
        panel::CPanelTable saved;
        if (saved.ReadTable(table->TablePath).isEmpty()) {
            if (const auto text = saved.TableText()) {
                s.table = QByteArray::fromStdString(*text);
            }
        }
        s.picture = panel::readBmpFile(folders::fromPath(table->GetBitmapPath()))
                        .convertToFormat(QImage::Format_RGB32);
        return s;
    }
    QString differenceFrom(const EditorState& held, const EditorState& saved) const {
        QStringList parts;
        if (held.table != saved.table) {
            parts << QStringLiteral("the table text");
        }
        if (held.picture != saved.picture) {
            parts << QStringLiteral("the picture");
        }
        return parts.join(QStringLiteral(" and "));
    }

    // The state oracle of the open panel editor, run after every action.
    void checkEditorState() {
        if (!editor_ || !editor_->isVisible() || !editor_->PanelTable()) {
            return;
        }
        TPanelEditFm* editor = editor_;
        // Not while a window of the editor's waits: its action is still under way.
        if (QApplication::activeModalWidget() != editor) {
            return;
        }
        const QUndoStack& undo = editor->UndoStack();
        EditorState now = stateOf(editor);
        ++statesChecked_;
        const int index = undo.index();
        const int count = undo.count();
        // Only the undo and redo keys move back and forth; any other move is a new step.
        const bool undoing = std::exchange(undoKeyPressed_, false);
        const int known = static_cast<int>(history_.size());
        if (count >= editor::MaxUndoSteps || lastIndex_ < 0) {
            history_.clear(); // at the limit the oldest steps go: indexes name other states
        } else if (index != lastIndex_ && !undoing) {
            // A new step: the states after it are gone.
            history_.resize(static_cast<size_t>(std::min(index, known)));
        } else if (index == lastIndex_ && count == lastCount_ && index < known &&
                   !(history_[static_cast<size_t>(index)] == now)) {
            fail(QStringLiteral("the panel changed (%1) without an undo step")
                     .arg(differenceFrom(history_[static_cast<size_t>(index)], now)));
            return;
        } else if (index != lastIndex_ && index < known &&
                   !(history_[static_cast<size_t>(index)] == now)) {
            fail(QStringLiteral("undo or redo to step %1 did not bring back the panel as it was "
                                "there (%2)")
                     .arg(index)
                     .arg(differenceFrom(history_[static_cast<size_t>(index)], now)));
            return;
        }
        if (static_cast<int>(history_.size()) <= index) {
            history_.resize(static_cast<size_t>(index) + 1);
        }
        history_[static_cast<size_t>(index)] = now;
        lastIndex_ = index;
        lastCount_ = count;

        // Unmodified means saved: the files hold exactly what the editor holds.
        if (!editor->IsModified()) {
            const EditorState saved = savedState(editor);
            if (!(saved == now)) {
                fail(QStringLiteral("the panel editor says nothing is unsaved, but %1 differ(s) "
                                    "from the saved files")
                         .arg(differenceFrom(now, saved)));
                return;
            }
            checkLabelsFile(editor);
            checkPublished(editor);
        }
    }

    // The saved labels file against the editor's known labels and the saved bitmap: a cell
    // is known exactly when the file keeps it with its saved pixels, and its label drawn on
    // its pixels without label gives the saved cell.
    void checkLabelsFile(const TPanelEditFm* editor) {
        const panel::CPanelTable* table = editor->PanelTable();
        const QByteArray bytes =
            readFileBytes(folders::fromPath(panel::labelSidecarPath(table->TablePath)));
        std::optional<panel::LabelSidecar> file = panel::parseLabelSidecar(bytes);
        if (file &&
            (file->buttonWidth != table->ButtonWidth || file->buttonHeight != table->ButtonHeight ||
             file->columns != table->Columns || file->rows != table->Rows)) {
            file.reset();
        }
        const QImage saved = panel::readBmpFile(folders::fromPath(table->GetBitmapPath()))
                                 .convertToFormat(QImage::Format_RGB32);
        const int cells = static_cast<int>(table->Buttons.size());
        std::vector<int> redraw;
        for (int i = 0; i < cells; ++i) {
            const panel::CellLabel* known = editor->KnownLabel(i);
            const auto kept =
                file ? file->cells.find(i) : std::map<int, panel::KnownLabel>::iterator();
            const bool keptHere =
                file && kept != file->cells.end() &&
                kept->second.labelledDigest ==
                    panel::cellPixelsDigest(saved,
                                            panel::cellInside(saved, i, table->ButtonWidth,
                                                              table->ButtonHeight, table->Columns));
            if ((known != nullptr) != keptHere || (known && !(*known == kept->second.label))) {
                fail(QStringLiteral("cell %1's label is %2 in the editor but %3 in the saved "
                                    "labels file")
                         .arg(i)
                         .arg(known ? QStringLiteral("「%1」").arg(known->text)
                                    : QStringLiteral("not known"))
                         .arg(keptHere ? QStringLiteral("「%1」").arg(kept->second.label.text)
                                       : QStringLiteral("not kept")));
                return;
            }
            if (keptHere) {
                redraw.push_back(i);
            }
        }
        if (redraw.empty() || bytes == labelsFileChecked_) {
            return;
        }
        labelsFileChecked_ = bytes;
        ++labelsFilesChecked_;
        for (const int index : redraw) {
            const panel::KnownLabel& kept = file->cells.at(index);
            const QRect cell(index % table->Columns * table->ButtonWidth,
                             index / table->Columns * table->ButtonHeight, table->ButtonWidth,
                             table->ButtonHeight);
            const QRect inside = cell.adjusted(1, 1, -1, -1) & saved.rect();
            QImage redrawn = saved;
            const QImage unlabelled = QImage::fromData(kept.unlabelledPng, "png");
            if (unlabelled.size() != inside.size()) {
                fail(QStringLiteral("cell %1's pixels without label do not fit the cell")
                         .arg(index));
                return;
            }
            {
                QPainter painter(&redrawn);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(inside.topLeft(), unlabelled);
            }
            editor::drawLabel(redrawn, cell, kept.label, editor->font());
            if (redrawn != saved) {
                fail(QStringLiteral("cell %1's label 「%2」 drawn on its kept pixels is not the "
                                    "saved cell")
                         .arg(index)
                         .arg(kept.label.text));
                return;
            }
        }
    }

    // A publish that was not reported as failed left the saved files in the publish folder.
    void checkPublished(const TPanelEditFm* editor) {
        if (!publishPending_) {
            return;
        }
        publishPending_ = false;
        const panel::CPanelTable* table = editor->PanelTable();
        const QString publish = folders::publishFolder();
        for (const QString& work :
             {folders::fromPath(table->TablePath), folders::fromPath(table->GetBitmapPath())}) {
            const QString published =
                folders::findIgnoringCase(publish, QFileInfo(work).fileName());
            if (readFileBytes(published) != readFileBytes(work)) {
                fail(QStringLiteral("the published %1 is not the saved one")
                         .arg(QFileInfo(work).fileName()));
                return;
            }
        }
    }

    // When the editor closes without the user giving its changes up, what it held is saved.
    void editorFinished(TPanelEditFm* editor) {
        if (!editor->PanelTable()) {
            return;
        }
        if (discarded_) {
            note(QStringLiteral("  the panel editor closed, its changes given up"));
            return;
        }
        const EditorState held = stateOf(editor);
        const EditorState saved = savedState(editor);
        if (!(held == saved)) {
            fail(QStringLiteral("the panel editor closed unasked with %1 not saved")
                     .arg(differenceFrom(held, saved)));
        }
        checkPublished(editor);
        note(QStringLiteral("  the panel editor closed"));
    }

    void mainWindowStep(int roll) {
        auto* tabs = main_.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        auto* list = main_.findChild<QListWidget*>(QStringLiteral("FileListBox"));
        if (roll < 4) {
            const int tab = static_cast<int>(rng_.bounded(2));
            note(QStringLiteral("tab %1").arg(tab));
            tabs->setCurrentIndex(tab);
        } else if (roll < 12 && list && list->isVisible() && list->count() > 0) {
            const int row = static_cast<int>(rng_.bounded(static_cast<quint32>(list->count())));
            const QRect r = list->visualItemRect(list->item(row));
            note(QStringLiteral("select %1 in the list").arg(list->item(row)->text()));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            if (roll < 8) {
                note(QStringLiteral("click 開く"));
                clickButton(&main_, "OpenButton");
            }
        } else if (list && list->count() > 2 && roll % 3 != 0) {
            note(QStringLiteral("tab 1"));
            tabs->setCurrentIndex(1);
        } else {
            // A whole new panel, typed as a user types it: most runs need a panel to edit.
            static const char* ids[] = {"A", "B", "a", "L"};
            NewPanelEntries e;
            e.identifier = QString::fromLatin1(ids[rng_.bounded(4)]);
            e.columns = QString::number(rng_.bounded(1, 5));
            e.rows = QString::number(rng_.bounded(1, 4));
            e.width = QString::number(rng_.bounded(30, 70));
            e.height = QString::number(rng_.bounded(20, 50));
            tabs->setCurrentIndex(0);
            note(QStringLiteral("new panel %1: %2 x %3 buttons of %4 x %5")
                     .arg(e.identifier, e.columns, e.rows, e.width, e.height));
            typeInto(&main_, "FileName", e.identifier);
            QTest::mouseClick(main_.findChild<QLineEdit*>(QStringLiteral("BmpFileName")),
                              Qt::LeftButton);
            typeInto(&main_, "YokoSuu", e.columns);
            typeInto(&main_, "TateSuu", e.rows);
            typeInto(&main_, "ButtonWidth", e.width);
            typeInto(&main_, "ButtonHeight", e.height);
            clickButton(&main_, "OK_Button");
        }
    }

    void changeTheUnit() {
        static const char* modes[] = {"normal", "normal",       "normal",
                                      "silent", "wrong-answer", "silent-code"};
        const char* mode = modes[rng_.bounded(static_cast<quint32>(std::size(modes)))];
        note(QStringLiteral("the unit: %1").arg(QLatin1String(mode)));
        sim_.command(QByteArray("mode ") + mode, "");
    }

    // Follows the panel editors and counts what their windows accepted.
    void watchWindows() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || watched_.count(w)) {
                continue;
            }
            watched_.insert(w);
            auto* dialog = qobject_cast<QDialog*>(w);
            if (auto* input = qobject_cast<TInputStringFm*>(w);
                input && !input->VString()->text().isEmpty()) {
                // Opened on a known label, which the user may now replace.
                note(QStringLiteral("  文字列入力 opened on 「%1」").arg(input->VString()->text()));
                connect(input, &QDialog::finished, this, [this](int result) {
                    knownLabelsReplaced_ += result == QDialog::Accepted ? 1 : 0;
                });
            }
            if (qobject_cast<TEditCommandFm*>(w) || qobject_cast<TInputStringFm*>(w)) {
                connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
                    if (result == QDialog::Accepted) {
                        ++changesTotal_;
                        note(QStringLiteral("  %1 accepted").arg(dialog->windowTitle()));
                    }
                });
            }
            if (auto* editor = qobject_cast<TPanelEditFm*>(w)) {
                editor_ = editor;
                ++editorsOpened_;
                discarded_ = false;
                history_.clear();
                lastIndex_ = lastCount_ = -1;
                connect(editor, &QDialog::finished, this,
                        [this, editor](int) { editorFinished(editor); });
                note(QStringLiteral("  the panel editor opened: ") +
                     folders::fromPath(editor->PanelTable()->TablePath));
            }
        }
        for (auto it = watched_.begin(); it != watched_.end();) {
            QWidget* w = *it;
            bool alive = false;
            for (QWidget* t : QApplication::topLevelWidgets()) {
                alive = alive || (t == w && t->isVisible());
            }
            it = alive ? std::next(it) : watched_.erase(it);
        }
    }

    std::set<QString> filesOutsideTheFolders() const {
        const QString work = QDir(folders::workFolder()).absolutePath() + u'/';
        const QString publish = QDir(folders::publishFolder()).absolutePath() + u'/';
        std::set<QString> files;
        for (const QString& root : roots_) {
            walk(QDir(root).absolutePath(), files);
        }
        std::erase_if(files, [&](const QString& f) {
            return f.startsWith(work) || f.startsWith(publish) || f == settings_;
        });
        return files;
    }

    void walk(const QString& folder, std::set<QString>& files) const {
        if (sharedFolders_.count(folder)) {
            for (const QString& own :
                 {QStringLiteral(u"ヴァントレルパネル作業"), QStringLiteral("Vantorel")}) {
                if (QFileInfo::exists(QDir(folder).filePath(own))) {
                    files.insert(QDir(folder).filePath(own));
                }
            }
            return;
        }
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir() && !entry.isSymLink() && !entry.isJunction()) {
                walk(entry.absoluteFilePath(), files);
            } else {
                files.insert(entry.absoluteFilePath());
            }
        }
    }

    void checkFiles() {
        for (const QString& f : filesOutsideTheFolders()) {
            if (!outside_.count(f)) {
                fail(QStringLiteral("a file was written outside the work and publish folders: ") +
                     f);
                return;
            }
        }
        for (const QString& folder : {folders::workFolder(), folders::publishFolder()}) {
            QDirIterator it(folder, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String(".tbl"), Qt::CaseInsensitive)) {
                    checkTable(path);
                }
            }
        }
    }

    void checkTable(const QString& path) {
        ScriptedMessageBox quiet(MessageBox::Answer::No);
        panel::CPanelTable table;
        const QString name = QFileInfo(path).fileName();
        QString r = table.ReadTable(folders::toPath(path));
        if (r.isEmpty()) {
            r = table.CheckBitmap();
        }
        if (!r.isEmpty() || !quiet.shown().empty()) {
            fail(QStringLiteral("%1 does not read back: %2 %3")
                     .arg(path, r, quiet.shown().empty() ? QString() : quiet.shown()[0].text));
            return;
        }
        const auto text = table.TableText();
        if (!text) {
            fail(name + QStringLiteral(" cannot be written again"));
            return;
        }
        panel::CPanelTable again;
        if (!again.ReadTableData(folders::toPath(path), *text).isEmpty() ||
            again.TableText() != text) {
            fail(path + QStringLiteral(": writing it again changes it"));
        }
    }

    // Closes what is open, answering Yes to every question, until only the main window
    // is left; then ends the run.
    void windDown() {
        windingDown_ = true;
        QWidget* window = top();
        if (window == &main_ && !(editor_ && editor_->isVisible())) {
            loop_.quit();
            return;
        }
        if (++windDownTicks_ > 2000) {
            fail(QStringLiteral("the windows do not close: ") + window->windowTitle());
            std::fprintf(stderr, "%s", qPrintable(report()));
            std::abort();
        }
        QTimer::singleShot(20, this, [this] { tick(); });
        if (window->windowType() == Qt::Popup) {
            QTest::keyClick(window, Qt::Key_Escape);
        } else if (auto* learning = qobject_cast<TGakusyuuFm*>(window)) {
            if (auto* stop =
                    learning->findChild<QAbstractButton*>(QStringLiteral("TyuusiButton"))) {
                QTest::mouseClick(stop, Qt::LeftButton);
            }
        } else if (window != &main_ && windDownTicks_ % 10 == 1) {
            note(QStringLiteral("winding down: close box of ") + window->windowTitle());
            window->close();
        }
    }

    quint32 seed_;
    int wanted_;
    int done_ = 0;
    int ticks_ = 0;
    int pending_ = 0;
    int questions_ = 0;
    int editorsOpened_ = 0;
    int changesTotal_ = 0;
    int windDownTicks_ = 0;
    std::vector<int> acting_; // event loop levels of the actions under way
    bool windingDown_ = false;
    QRandomGenerator rng_;
    SimProcess& sim_;
    TMainPanelFm& main_;
    MessageBox::Handler* previous_ = nullptr;
    QEventLoop loop_;
    std::atomic<qint64> lastTick_{0};
    std::mutex logMutex_;
    QStringList log_;
    QString failure_;
    QString settings_;
    QStringList roots_;               // folders walked for files written where they should not be
    std::set<QString> sharedFolders_; // folders of every program, not walked
    std::set<QString> outside_;
    std::set<QWidget*> watched_;
    QPointer<TPanelEditFm> editor_;
    bool discarded_ = false;           // the user agreed to give the open editor's changes up
    bool publishPending_ = false;      // a publish was asked for and not reported as failed
    std::vector<EditorState> history_; // the panel at each undo index seen
    bool undoKeyPressed_ = false;      // the last action on the editor was an undo or redo key
    int lastIndex_ = -1;
    int lastCount_ = -1;
    int statesChecked_ = 0;
    int labelsFilesChecked_ = 0;
    int knownLabelsReplaced_ = 0;
    QByteArray labelsFileChecked_; // the labels file last drawn again
};

} // namespace

class RandomUseTest : public EndToEndTest {
    Q_OBJECT

private slots:
    void init() {
        setUpTest();
        watchdog.setLimit(24 * 3600 * 1000); // the run closes its own windows
    }
    void cleanup() { tearDownEndToEnd(); }

    void randomUse_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("actions");
        const QByteArray chosen = qgetenv("KIKI_RANDOM_USE");
        if (!chosen.isEmpty()) {
            const QList<QByteArray> parts = chosen.split(':');
            QTest::newRow("chosen")
                << parts.value(0).toUInt() << (parts.size() > 1 ? parts[1].toInt() : 2000);
            return;
        }
        // Seeds that catch the faults put in on purpose to try this test (a label that leaves
        // the panel unmodified, an undo of a registration that restores nothing, a paste into
        // the next cell, a label of an earlier session replaced without its cell restored):
        // each is caught by at least one of them. The last runs long enough to label, save,
        // open the panel again and relabel.
        for (quint32 seed : {1u, 2u, 3u, 8u}) {
            QTest::addRow("seed %u", seed) << seed << 300;
        }
        QTest::addRow("seed 5") << 5u << 600;
    }

    void randomUse() {
        QFETCH(quint32, seed);
        QFETCH(int, actions);
        startWithSimulator({QStringLiteral("--learn-delay"), QStringLiteral("300")});
        KIKI_STOP_ON_FAILURE();
        QElapsedTimer clock;
        clock.start();
        RandomUser user(seed, actions, *sim, *form, home.settingsFile());
        const bool ok = user.run();
        qInfo("seed %u: %d actions, %d questions, %d panel editors, %d changes accepted, "
              "%d editor states checked, %d known labels replaced, %d labels files checked, "
              "%.1f s",
              seed, user.actionsDone(), user.questions(), user.editorsOpened(),
              user.changesAccepted(), user.statesChecked(), user.knownLabelsReplaced(),
              user.labelsFilesChecked(), static_cast<double>(clock.elapsed()) / 1000.0);
        if (!ok || !qEnvironmentVariableIsEmpty("KIKI_RANDOM_USE")) {
            // In full: QtTest cuts a long failure message short.
            std::fprintf(stderr, "%s", user.report().toUtf8().constData());
        }
        QVERIFY2(ok, qPrintable(user.failure()));
    }
};

KIKI_GUI_TEST_MAIN(RandomUseTest)
#include "RandomUseTest.moc"
