// A seeded random-use test of the real windows: from the main window, thousands of random
// user actions (clicks on any enabled control or cell, keys, typed and pasted text, answers
// to every box, learns and test sends with the unit answering or silent, saves, publishes,
// reopening, more panels), checking after each one what no user action may break:
// - the event loop stays alive (a guard thread ends the run when no action comes for a minute),
// - every table file in the work and publish folders reads without a question, its bitmap
//   fits, and its canonical text is a fixed point (read and written again, the same bytes),
// - nothing is written outside those folders (but the settings file),
// - a registered command or label is never lost: a panel editor that closes with some not
//   saved has asked, and the user said so.
// On failure the seed and the action list are printed; the same seed replays the run
// (device timing aside). KIKI_RANDOM_USE="seed:actions" runs one chosen run instead of the
// short set.
#include "E2eSupport.h"

#include "CPanelTable.h"
#include "Cp932.h"
#include "EditCommandForm.h"
#include "Folders.h"
#include "GakusyuuForm.h"
#include "InputStrForm.h"
#include "MainForm.h"
#include "PanelEditForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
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

    MessageBox::Answer show(QWidget*, MessageBox::Kind kind, const QString& caption,
                            const QString& text) override {
        if (kind != MessageBox::Kind::Question) {
            note(QStringLiteral("  box [%1] %2").arg(caption, text));
            return MessageBox::Answer::Ok;
        }
        ++questions_;
        // Winding down, every question is answered so that windows close.
        const bool yes = windingDown_ || rng_.bounded(2) == 0;
        note(QStringLiteral("  question [%1] %2 -> %3")
                 .arg(caption, text, yes ? QStringLiteral("Yes") : QStringLiteral("No")));
        if (yes && text == panelCancelQuestion()) {
            discardedUpTo_ = changes_;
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
            if (roll < 62) {
                clickPicture(editor, roll < 50 ? Qt::LeftButton : Qt::RightButton);
            } else if (roll < 70) {
                clickAButton(window);
            } else if (roll < 85) {
                pressAKey(window);
            } else if (roll < 88) {
                note(QStringLiteral("close box of the panel editor"));
                window->close();
            } else if (roll < 90) {
                changeTheUnit();
            } else {
                pending_ = static_cast<int>(rng_.bounded(100, 600));
                note(QStringLiteral("wait %1 ms").arg(pending_));
            }
        } else if (qobject_cast<TEditCommandFm*>(window) && roll < 20) {
            // The kind of command decides which controls there are: learns and sends only
            // come with the learned-remote kind.
            stepAList(window);
        } else if (window == &main_ && roll < 20) {
            mainWindowStep(roll);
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
        // Anywhere in the window: mostly the picture, sometimes the buttons or outside the
        // grid, as a hurried hand clicks.
        QWindow* handle = editor->windowHandle();
        if (!handle) {
            return;
        }
        const QPoint at(static_cast<int>(rng_.bounded(std::max(1, editor->width()))),
                        static_cast<int>(rng_.bounded(std::max(1, editor->height()))));
        note(QStringLiteral("%1 click at (%2, %3) in the panel editor")
                 .arg(button == Qt::LeftButton ? "left" : "right")
                 .arg(at.x())
                 .arg(at.y()));
        QTest::mouseMove(handle, at + QPoint(1, 1));
        QTest::mouseMove(handle, at);
        QTest::mouseClick(handle, button, {}, at);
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

    // Follows the panel editors and the windows they open, for the check that no
    // registered command or label is lost.
    void watchWindows() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || watched_.count(w)) {
                continue;
            }
            watched_.insert(w);
            auto* dialog = qobject_cast<QDialog*>(w);
            if (qobject_cast<TEditCommandFm*>(w) || qobject_cast<TInputStringFm*>(w)) {
                const bool label = qobject_cast<TInputStringFm*>(w) != nullptr;
                connect(dialog, &QDialog::finished, this, [this, label, dialog](int result) {
                    if (result != QDialog::Accepted) {
                        return;
                    }
                    auto* input =
                        label ? dialog->findChild<QLineEdit*>(QStringLiteral("VString")) : nullptr;
                    if (label && (!input || input->text().isEmpty())) {
                        return;
                    }
                    ++changes_;
                    ++changesTotal_;
                    note(QStringLiteral("  %1 accepted").arg(dialog->windowTitle()));
                });
            }
            if (auto* editor = qobject_cast<TPanelEditFm*>(w)) {
                editor_ = editor;
                ++editorsOpened_;
                changes_ = savedUpTo_ = discardedUpTo_ = 0;
                tables_ = workTables();
                note(QStringLiteral("  the panel editor opened: ") + editor->windowTitle());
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
        if (editor_) {
            if (editor_->isVisible()) {
                const QByteArray tables = workTables();
                if (tables != tables_) {
                    tables_ = tables;
                    savedUpTo_ = changes_;
                }
                editorOpen_ = true;
                return;
            }
        }
        if (editorOpen_ && (!editor_ || !editor_->isVisible())) {
            const QByteArray tables = workTables();
            if (tables != tables_) {
                savedUpTo_ = changes_;
            }
            if (changes_ > savedUpTo_ && changes_ > discardedUpTo_) {
                fail(QStringLiteral("the panel editor closed with %1 registered change(s) "
                                    "neither saved nor given up by the user")
                         .arg(changes_ - std::max(savedUpTo_, discardedUpTo_)));
            }
            note(QStringLiteral("  the panel editor closed"));
        }
        editorOpen_ = editor_ && editor_->isVisible();
    }

    // A fingerprint of the work folder's table files: it changes when a save writes one.
    QByteArray workTables() const {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        QDirIterator it(folders::workFolder(), {QStringLiteral("*.tbl")}, QDir::Files);
        QStringList files;
        while (it.hasNext()) {
            files << it.next();
        }
        files.sort();
        for (const QString& f : files) {
            // A save that writes the same bytes is still a save: the time tells it.
            hash.addData(f.toUtf8());
            hash.addData(QByteArray::number(QFileInfo(f).lastModified().toMSecsSinceEpoch()));
            hash.addData(readFileBytes(f));
        }
        return hash.result();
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
    bool editorOpen_ = false;
    QByteArray tables_;
    int changes_ = 0;       // registrations and labels accepted in the open panel editor
    int savedUpTo_ = 0;     // how many of them a save has written
    int discardedUpTo_ = 0; // how many of them the user agreed to give up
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
        for (quint32 seed : {1u, 2u, 3u}) {
            QTest::addRow("seed %u", seed) << seed << 300;
        }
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
        qInfo("seed %u: %d actions, %d questions, %d panel editors, %d changes accepted, %.1f s",
              seed, user.actionsDone(), user.questions(), user.editorsOpened(),
              user.changesAccepted(), static_cast<double>(clock.elapsed()) / 1000.0);
        if (!ok || !qEnvironmentVariableIsEmpty("KIKI_RANDOM_USE")) {
            // In full: QtTest cuts a long failure message short.
            std::fprintf(stderr, "%s", user.report().toUtf8().constData());
        }
        QVERIFY2(ok, qPrintable(user.failure()));
    }
};

KIKI_GUI_TEST_MAIN(RandomUseTest)
#include "RandomUseTest.moc"
