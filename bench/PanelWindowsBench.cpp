// The windows on a typical and on the largest panel, each against a yardstick measured in the
// same run:
//   typical-open   開く in the panel list to the painted panel editor (1920 x 1080, 8 x 6
//                  cells, every cell learned with three codes)
//   typical-save-command  保存 in the editor after a cell's command was cleared (Delete), published
//   typical-save-label    保存 after a label was written (文字列入力), published
//   labelled-save  保存 after one label was replaced on a panel of 24 x 24 cells of 100 px
//                  (2400 x 2400) that already carries 200 labels written and saved in the
//                  editor, published
//   plain-write    the four files of a save (table file and bitmap, work and publish folders)
//                  written and flushed by plain code, for scale
//   plain-write-table     the two table files alone, the same way
//   largest-open   開く to the painted editor on the largest panel accepted: 8 MiB of table,
//                  24 columns, a bitmap at the decoded-size limit (see writeLargestPanel)
//   largest-parts  reading that table's bytes and decoding that bitmap alone, for scale
//   list-refresh   the panel list of a folder of 1,000 panels refreshed, then one preview
//   list-marks     the same refresh to the problem marks on the list (the panels are checked
//                  on a worker thread while the list is already usable); the median, and the
//                  first refresh apart (list-marks-first), which alone compares every bitmap
//                  with its published copy
//   list-parts     the same folder listed, and checked for problems, alone
// Each case runs in a child process of its own so that its peak memory is its own.
//   panel_windows_bench            all cases and the ratios
//   panel_windows_bench CASE       one case
#include "BmpFile.h"
#include "CPanelTable.h"
#include "FileRead.h"
#include "Folders.h"
#include "GridPicture.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelMarks.h"
#include "PanelSet.h"
#include "PanelTexts.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace kiki;

namespace {

constexpr int Repeats = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* name, double ms) {
    std::printf("%s %.3f\n", name, ms);
    std::fflush(stdout);
}

// A folder standing in for the user's documents, with the settings beside it.
struct Home {
    QTemporaryDir dir;
    QString documents;
    Home() {
        documents = dir.filePath(QStringLiteral("Documents"));
        QDir().mkpath(documents);
        folders::setDocumentsOverride(documents);
        settings::setFileOverride(dir.filePath(QStringLiteral("settings.ini")));
        QDir().mkpath(folders::workFolder());
    }
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString tablePath(const QString& folder, const QString& id) {
    return QDir(folder).filePath(QStringLiteral(u"機器操作") + id + QStringLiteral(".tbl"));
}

// A learned code as the unit reports it: a long run of hexadecimal digits.
std::string learnedCode(size_t length, int seed) {
    std::string s;
    s.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        s += "0123456789ABCDEF"[(static_cast<size_t>(seed) * 7 + i * 13) % 16];
    }
    return s;
}

// The table file of a panel whose first `learned` cells each hold `codes` learned codes of
// `codeLength` bytes; the rest of the cells are empty.
QByteArray tableText(const std::string& bitmap, int width, int height, int columns, int rows,
                     int learned, int codes, size_t codeLength) {
    std::string s = bitmap + "\r\n" + std::to_string(width) + "," + std::to_string(height) + "," +
                    std::to_string(columns) + "," + std::to_string(rows) + "\r\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int i = r * columns + c;
            s += i < learned ? panel::learnedRemoteKey(i) + "  " : std::string("    ");
        }
        s += "\r\n";
    }
    s += "\r\n" + panel::buffaloTag() + "\r\n";
    for (int i = 0; i < learned; ++i) {
        const std::string lead = "    " + panel::learnedRemoteKey(i) + "=";
        s += lead + "'cell " + std::to_string(i) + "\r\n";
        s += lead + "SendPort" + panel::portNames()[0] + "\r\n";
        for (int k = 0; k < codes; ++k) {
            s += lead + learnedCode(codeLength, i * 16 + k) + "\r\n";
        }
        s += "\r\n";
    }
    s += panel::endTag() + "\r\n\r\n" + panel::externalTag() + "\r\n" + panel::endTag() + "\r\n";
    return QByteArray::fromStdString(s);
}

QByteArray bitmapBytes(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return panel::bmpFileBytes(picture);
}

// Panel A in the work folder: 1920 x 1080, 8 x 6 cells, three codes in every cell.
void writeTypicalPanel(const QString& work) {
    writeFile(tablePath(work, QStringLiteral("A")),
              tableText("typical.bmp", 240, 180, 8, 6, 48, 3, 400));
    writeFile(QDir(work).filePath(QStringLiteral("typical.bmp")), bitmapBytes(1920, 1080));
}

// Panel Z: 24 columns of 341 x 16 cells (8184 x 4096: just under the 128 MiB Qt's image
// reader decodes by default, which is what a bitmap may be in practice), every
// learned-remote key with nine codes, long enough for a file just under the 8 MiB a table
// file may hold.
void writeLargestPanel(const QString& work) {
    const int columns = 24;
    const int rows = 256;
    const int keys = panel::MaxLearnedRemoteIndex + 1;
    const size_t fixed = tableText("largest.bmp", 341, 16, columns, rows, keys, 9, 0).size();
    const size_t codeLength = (static_cast<size_t>(panel::MaxTableFileBytes) - fixed - 4096) /
                              (static_cast<size_t>(keys) * 9);
    writeFile(tablePath(work, QStringLiteral("Z")),
              tableText("largest.bmp", 341, 16, columns, rows, keys, 9, codeLength));
    writeFile(QDir(work).filePath(QStringLiteral("largest.bmp")),
              bitmapBytes(341 * columns, 16 * rows));
}

// Times from the click on 開く to the editor's first painted picture, then closes it.
class EditorWatch : public QObject {
public:
    QElapsedTimer clock;
    double paintedMs = -1;
    std::function<void(QDialog*)> whilePainted;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && paintedMs < 0 &&
            watched->objectName() == QLatin1String("Picture")) {
            auto* editor = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window());
            if (editor && editor->inherits("TPanelEditFm")) {
                paintedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                QTimer::singleShot(0, editor, [this, editor] {
                    if (whilePainted) {
                        whilePainted(editor);
                    }
                    editor->reject();
                });
            }
        }
        return false;
    }
};

struct MainWindow {
    TOptionMdl options;
    TMainPanelFm form;
    QListWidget* list = nullptr;

    MainWindow() {
        form.show();
        form.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        list = form.findChild<QListWidget*>(QStringLiteral("FileListBox"));
        QApplication::processEvents();
    }

    bool select(const QString& name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        if (found.isEmpty()) {
            return false;
        }
        list->clearSelection();
        found.front()->setSelected(true);
        return true;
    }

    // 開く on the selected panel; the time to the painted editor, or -1.
    double open(const std::function<void(QDialog*)>& whilePainted = {}) {
        EditorWatch watch;
        watch.whilePainted = whilePainted;
        qApp->installEventFilter(&watch);
        watch.clock.start();
        form.findChild<QPushButton*>(QStringLiteral("OpenButton"))->click();
        qApp->removeEventFilter(&watch);
        return watch.paintedMs;
    }
};

int openCase(const QString& id, const char* name) {
    Home home;
    if (id == QLatin1String("A")) {
        writeTypicalPanel(folders::workFolder());
    } else {
        writeLargestPanel(folders::workFolder());
    }
    ScriptedMessageBox boxes(MessageBox::Answer::No);
    MainWindow window;
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i) {
        if (!window.select(QFileInfo(tablePath(folders::workFolder(), id)).fileName())) {
            return 1;
        }
        const double ms = window.open();
        if (ms < 0 || !boxes.shown().empty()) {
            std::fprintf(stderr, "%s: the editor did not open\n", name);
            return 1;
        }
        times.push_back(ms);
    }
    report(name, median(times));
    return 0;
}

// 保存 in the editor with publishing answered yes, timed from the click to its return.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A key press on the widget with the keyboard focus.
void pressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// 保存 in the editor on the typical panel after an edit, published; the median time.
// The file the edit must change (the table file or the bitmap) is checked after each save.
int saveCase(const char* name, const QString& changedFile, const std::function<void(int)>& edit) {
    Home home;
    writeTypicalPanel(folders::workFolder());
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    MainWindow window;
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i) {
        window.select(QFileInfo(tablePath(folders::workFolder(), QStringLiteral("A"))).fileName());
        const QString changed = QDir(folders::workFolder()).filePath(changedFile);
        const QByteArray before = readAll(changed);
        double ms = -1;
        window.open([&](QDialog* editor) {
            edit(i);
            auto* save = editor->findChild<QPushButton*>(QStringLiteral("SaveButton"));
            QElapsedTimer clock;
            clock.start();
            save->click();
            ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        });
        if (ms < 0 ||
            !QFileInfo::exists(tablePath(folders::publishFolder(), QStringLiteral("A")))) {
            std::fprintf(stderr, "%s: nothing was published\n", name);
            return 1;
        }
        if (readAll(changed) == before) {
            std::fprintf(stderr, "%s: the edit did not reach %s\n", name, qPrintable(changedFile));
            return 1;
        }
        times.push_back(ms);
    }
    report(name, median(times));
    return 0;
}

// A command changed: the cell i along is cleared (Delete) before 保存.
int typicalSaveCommand() {
    return saveCase("typical-save-command",
                    QFileInfo(tablePath(folders::workFolder(), QStringLiteral("A"))).fileName(),
                    [](int i) {
                        for (int k = 0; k < i; ++k) {
                            pressKey(Qt::Key_Right);
                        }
                        pressKey(Qt::Key_Delete);
                    });
}

// A label written (the menu key, 文字列入力, OK) before 保存.
int typicalSaveLabel() {
    return saveCase("typical-save-label", QStringLiteral("typical.bmp"), [](int i) {
        QTimer::singleShot(0, [i] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* text =
                dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("VString")) : nullptr;
            if (!text) {
                return;
            }
            text->setText(QStringLiteral("L%1").arg(i));
            dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        });
        pressKey(Qt::Key_Menu);
    });
}

// A key press on the editor's picture.
void pictureKey(QDialog* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = editor->findChild<QWidget*>(QStringLiteral("Picture"));
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// The highlight onto cell index of a grid `columns` wide, by the keys a user would press.
void highlightCell(QDialog* editor, int index, int columns) {
    pictureKey(editor, Qt::Key_Home, Qt::ControlModifier);
    for (int k = 0; k < index % columns; ++k) {
        pictureKey(editor, Qt::Key_Right);
    }
    for (int k = 0; k < index / columns; ++k) {
        pictureKey(editor, Qt::Key_Down);
    }
}

// The menu key on the highlighted cell, text typed into 文字列入力 and OK.
void writeLabel(QDialog* editor, const QString& label) {
    QTimer::singleShot(0, [label] {
        QWidget* dialog = QApplication::activeModalWidget();
        auto* text = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("VString")) : nullptr;
        if (!text) {
            return;
        }
        text->setText(label);
        dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    pictureKey(editor, Qt::Key_Menu);
}

// Panel L: 24 x 24 cells of 100 px on a grid bitmap, 200 of them labelled in the editor and
// saved once; then each round replaces one of those labels and times 保存.
int labelledSave() {
    constexpr int Columns = 24;
    constexpr int Labelled = 200;
    Home home;
    const QString work = folders::workFolder();
    writeFile(tablePath(work, QStringLiteral("L")),
              tableText("labelled.bmp", 100, 100, Columns, Columns, 0, 0, 0));
    writeFile(QDir(work).filePath(QStringLiteral("labelled.bmp")),
              panel::bmpFileBytes(panel::gridPicture(Columns, Columns, 100, 100)));
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    MainWindow window;
    const QString name = QFileInfo(tablePath(work, QStringLiteral("L"))).fileName();
    const QString bitmap = QDir(work).filePath(QStringLiteral("labelled.bmp"));
    bool saved = false;
    window.select(name);
    window.open([&](QDialog* editor) {
        for (int i = 0; i < Labelled; ++i) {
            highlightCell(editor, i, Columns);
            writeLabel(editor, QStringLiteral(u"ラベル%1").arg(i));
        }
        editor->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        saved = true;
    });
    if (!saved) {
        std::fprintf(stderr, "labelled-save: the editor did not open\n");
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i) {
        const QByteArray before = readAll(bitmap);
        double ms = -1;
        window.select(name);
        window.open([&](QDialog* editor) {
            highlightCell(editor, i * 37 % Labelled, Columns);
            writeLabel(editor, QStringLiteral(u"新%1").arg(i));
            auto* save = editor->findChild<QPushButton*>(QStringLiteral("SaveButton"));
            QElapsedTimer clock;
            clock.start();
            save->click();
            ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        });
        if (ms < 0 || readAll(bitmap) == before) {
            std::fprintf(stderr, "labelled-save: the label did not reach the bitmap\n");
            return 1;
        }
        times.push_back(ms);
    }
    report("labelled-save", median(times));
    return 0;
}

// The table file alone, written twice (work and publish folders) and flushed, for scale
// against a save that changed commands only.
int plainWriteTable() {
    Home home;
    writeTypicalPanel(folders::workFolder());
    panel::CPanelTable table;
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    table.ReadTable(folders::toPath(tablePath(folders::workFolder(), QStringLiteral("A"))));
    const std::string text = *table.TableText();
    QTemporaryDir out;
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        for (int copy = 0; copy < 2; ++copy) {
            const std::string path =
                QFile::encodeName(out.filePath(QString::number(copy))).toStdString();
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 ||
                ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                return 1;
            }
            ::fsync(fd);
            ::close(fd);
        }
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    report("plain-write-table", median(times));
    return 0;
}

// The bytes of a save (table and bitmap, each twice: work and publish folders) written to
// new files, flushed to the disk and closed, with nothing else.
int plainWrite() {
    Home home;
    writeTypicalPanel(folders::workFolder());
    panel::CPanelTable table;
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    table.ReadTable(folders::toPath(tablePath(folders::workFolder(), QStringLiteral("A"))));
    const std::string text = *table.TableText();
    QFile bmp(QDir(folders::workFolder()).filePath(QStringLiteral("typical.bmp")));
    bmp.open(QIODevice::ReadOnly);
    const QByteArray picture = bmp.readAll();
    QTemporaryDir out;
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        for (int copy = 0; copy < 2; ++copy) {
            for (int which = 0; which < 2; ++which) {
                const std::string path =
                    QFile::encodeName(out.filePath(QString::number(copy * 2 + which)))
                        .toStdString();
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const char* data = which ? picture.constData() : text.data();
                size_t left = which ? static_cast<size_t>(picture.size()) : text.size();
                while (left > 0) {
                    const ssize_t n = ::write(fd, data, left);
                    if (n <= 0) {
                        return 1;
                    }
                    data += n;
                    left -= static_cast<size_t>(n);
                }
                ::fsync(fd);
                ::close(fd);
            }
        }
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    report("plain-write", median(times));
    return 0;
}

// Reading the largest table's bytes, and decoding its bitmap, each alone.
int largestParts() {
    Home home;
    writeLargestPanel(folders::workFolder());
    const auto table = folders::toPath(tablePath(folders::workFolder(), QStringLiteral("Z")));
    const QString bitmap = QDir(folders::workFolder()).filePath(QStringLiteral("largest.bmp"));
    std::vector<double> reads;
    std::vector<double> decodes;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto bytes = files::readRegularFile(table, panel::MaxTableFileBytes);
        reads.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (bytes.status != files::ReadStatus::Ok) {
            return 1;
        }
        clock.restart();
        const QImage picture = panel::readBmpFile(bitmap);
        decodes.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (picture.isNull()) {
            return 1;
        }
    }
    report("largest-table-read", median(reads));
    report("largest-bitmap-decode", median(decodes));
    return 0;
}

// A folder of 1,000 typical panels with their published copies: a panel's name has one
// character after 機器操作, so these are named by a thousand ideographs. The bitmaps of each
// folder are links to one file, each under its own name; the published ones link to a copy,
// so that comparing a bitmap with its published copy compares two files.
void writeThousandPanels() {
    const QString work = folders::workFolder();
    const QString publish = folders::publishFolder();
    QDir().mkpath(publish);
    const QByteArray picture = bitmapBytes(1920, 1080);
    const QString shared[] = {QDir(work).filePath(QStringLiteral("shared-picture")),
                              QDir(publish).filePath(QStringLiteral("shared-picture"))};
    for (const QString& file : shared) {
        writeFile(file, picture);
    }
    for (int i = 0; i < 1000; ++i) {
        const QString id = QString(QChar(static_cast<char16_t>(0x4E00 + i)));
        const std::string bmp = "p" + std::to_string(i) + ".bmp";
        const QByteArray text = tableText(bmp, 240, 180, 8, 6, 48, 3, 400);
        writeFile(tablePath(work, id), text);
        writeFile(tablePath(publish, id), text);
        for (int f = 0; f < 2; ++f) {
            const QString target =
                QDir(f == 0 ? work : publish).filePath(QString::fromStdString(bmp));
            if (::link(QFile::encodeName(shared[f]).constData(),
                       QFile::encodeName(target).constData()) != 0) {
                QFile::copy(shared[f], target);
            }
        }
    }
    for (const QString& file : shared) {
        QFile::remove(file);
    }
}

int listRefresh() {
    Home home;
    writeThousandPanels();
    ScriptedMessageBox boxes(MessageBox::Answer::No);
    MainWindow window;
    auto* update = window.form.findChild<QPushButton*>(QStringLiteral("UpdateList"));
    auto* marker = window.list->findChild<kiki::app::PanelProblemMarker*>();
    std::vector<double> refreshes;
    std::vector<double> marks;
    std::vector<double> previews;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        update->click();
        QApplication::processEvents();
        refreshes.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        while (marker->isChecking()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        marks.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (window.list->count() != 1000) {
            std::fprintf(stderr, "list-refresh: %d panels listed\n", window.list->count());
            return 1;
        }
        clock.restart();
        window.list->item(i * 100)->setSelected(true);
        QApplication::processEvents();
        previews.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    report("list-refresh", median(refreshes));
    report("list-marks", median(marks));
    // The first check reads every published copy; later ones only what changed since.
    report("list-marks-first", marks.front());
    report("list-preview", median(previews));
    return 0;
}

int listParts() {
    Home home;
    writeThousandPanels();
    std::vector<double> listings;
    std::vector<double> checks;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QStringList names = QDir(folders::workFolder())
                                      .entryList(QDir::Files | QDir::Hidden | QDir::System,
                                                 QDir::Name | QDir::IgnoreCase);
        listings.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        const auto problems = panel::checkPanelSet(folders::workFolder(), folders::publishFolder());
        checks.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (names.size() < 1000 || !problems || problems->panels.size() != 1000) {
            return 1;
        }
    }
    report("list-parts-listing", median(listings));
    report("list-parts-check", median(checks));
    return 0;
}

const std::map<std::string, std::function<int()>> Cases{
    {"typical-open", [] { return openCase(QStringLiteral("A"), "typical-open"); }},
    {"typical-save-command", typicalSaveCommand},
    {"typical-save-label", typicalSaveLabel},
    {"labelled-save", labelledSave},
    {"plain-write-table", plainWriteTable},
    {"plain-write", plainWrite},
    {"largest-open", [] { return openCase(QStringLiteral("Z"), "largest-open"); }},
    {"largest-parts", largestParts},
    {"list-refresh", listRefresh},
    {"list-parts", listParts},
};

// Runs one case in a child process; its figures, and its peak resident memory in MiB.
bool runChild(const char* self, const std::string& name, std::map<std::string, double>& figures) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>(name.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) {
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    size_t at = 0;
    while (at < out.size()) {
        const size_t nl = out.find('\n', at);
        const std::string line = out.substr(at, nl - at);
        at = nl == std::string::npos ? out.size() : nl + 1;
        const size_t space = line.find(' ');
        if (space != std::string::npos) {
            figures[line.substr(0, space)] = std::stod(line.substr(space + 1));
            std::printf("%-24s %10.3f ms\n", line.substr(0, space).c_str(),
                        std::stod(line.substr(space + 1)));
        }
    }
    const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::printf("%-24s %10.1f MiB peak (case %s)\n", "", peakMiB, name.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ratio(const char* what, double value, double limit, const char* goal) {
    std::printf("%-58s %8.2f  (goal %s) %s\n", what, value, goal,
                value <= limit ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const auto found = Cases.find(argv[1]);
        if (found == Cases.end()) {
            std::fprintf(stderr, "unknown case %s\n", argv[1]);
            return 2;
        }
        return found->second();
    }
    std::map<std::string, double> f;
    bool ok = true;
    for (const auto& [name, run] : Cases) {
        if (!runChild(argv[0], name, f)) {
            std::printf("case %s failed\n", name.c_str());
            ok = false;
        }
    }
    std::printf("\n");
    ratio("typical open to the painted editor, ms", f["typical-open"], 50, "<= 50 ms");
    ratio("save after a command / plain write and flush of the table files",
          f["typical-save-command"] / f["plain-write-table"], 1.3, "<= 1.3");
    ratio("save after a label / plain write and flush of both files",
          f["typical-save-label"] / f["plain-write"], 2, "<= 2");
    ratio("largest open / (table read + bitmap decode alone)",
          f["largest-open"] / (f["largest-table-read"] + f["largest-bitmap-decode"]), 2, "<= 2");
    ratio("list refresh of 1,000 panels, ms", f["list-refresh"], 100, "<= 100 ms");
    ratio("problem marks of 1,000 panels after the refresh, ms", f["list-marks"], 1000,
          "<= 1000 ms");
    std::printf("  listing alone %.1f ms; the first marks after start %.1f ms (checking the "
                "panels alone %.1f ms, on a worker thread)\n",
                f["list-parts-listing"], f["list-marks-first"], f["list-parts-check"]);
    return ok ? 0 : 1;
}
