// Takes the README's screenshots from the real windows: run under an X server (Xvfb) with
// Japanese fonts, as scripts/screenshots does. Works in a temporary home, as a user would:
// a new panel drawn on the new-panel tab, labels written onto a panel in the editor, the
// tooltip of a cell, and the main window with the panel listed and previewed.
#include "BmpFile.h"
#include "CommandOverlay.h"
#include "Cp932.h"
#include "Folders.h"
#include "GridPicture.h"
#include "InputStrForm.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelTestSupport.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <cstdio>

namespace {

QString outDir;

// The screen as the X server shows it, tooltips included.
void shoot(const QString& name, const QRect& area) {
    QTest::qWait(300);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    const QString path = QDir(outDir).filePath(name);
    if (!shot.save(path, "PNG")) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("%s\n", qPrintable(path));
}

bool tipShown() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            return true;
        }
    }
    return false;
}

QRect around(const QWidget* w, int margin = 8) {
    return w->frameGeometry().adjusted(-margin, -margin, margin, margin);
}

// A panel of 4 x 3 buttons of 90 x 60 with a command in most cells.
void writeSamplePanel() {
    const std::string lines[] = {
        kiki::cp932::fromUtf8("機器操作A.bmp"),
        "90,60,4,3",
        "X0 &X1  02 +03  ",
        "04  05 NGB  R0  ",
        "X2 -            ",
        "",
        kiki::cp932::fromUtf8("<バッファローリモコンデータ>"),
        kiki::cp932::fromUtf8("    02='プロジェクタ電源"),
        kiki::cp932::fromUtf8("    02=SendPortＡ黄"),
        "    02=power\t" + std::string(480, 'A'),
        "",
        kiki::cp932::fromUtf8("    03='音量"),
        kiki::cp932::fromUtf8("    03=SendPortＡ黒"),
        "    03=up\t" + std::string(480, 'B'),
        "    03=down\t" + std::string(480, 'C'),
        "",
        "<END>",
        "",
        kiki::cp932::fromUtf8("<外部コマンド>"),
        "0=C:\\tools\\lights.exe /on",
        "<END>",
    };
    std::string table;
    for (const auto& l : lines) {
        table += l + "\r\n";
    }
    kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"), QByteArray::fromStdString(table));
    kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.bmp"),
                              kiki::panel::bmpFileBytes(kiki::panel::gridPicture(4, 3, 90, 60)));
}

// Moves the pointer over a cell and returns the point. On an X server the pointer moves
// asynchronously, and clicks act on the highlighted cell: wait until it is this one.
QPoint hoverOver(TPanelEditFm* editor, int column, int row) {
    const QPoint at(column * 90 + 45, row * 60 + 30);
    QTest::mouseMove(editor, at);
    for (int i = 0; i < 200 && editor->HoverIndex() != row * 4 + column; ++i) {
        QTest::qWait(10);
    }
    return at;
}

void labelCell(TPanelEditFm* editor, int column, int row, const QString& text) {
    const QPoint at = hoverOver(editor, column, row);
    const kiki::test::ModalAction input(TInputStringFm::staticMetaObject.className(),
                                        [&](QWidget* w) {
                                            auto* d = static_cast<TInputStringFm*>(w);
                                            kiki::test::typeLabel(d->VString(), text);
                                            kiki::test::clickButton(d, "Button1");
                                        });
    QTest::mouseClick(editor->PictureWidget(), Qt::RightButton, {}, at);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(home.filePath(QStringLiteral("Documents")));
    kiki::folders::setDocumentsOverride(home.filePath(QStringLiteral("Documents")));
    kiki::settings::setFileOverride(home.filePath(QStringLiteral("settings.ini")));
    kiki::ScriptedMessageBox boxes(kiki::MessageBox::Answer::No);

    TMainPanelFm form;
    TOptionMdl options;
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) {
        std::fprintf(stderr, "the main window did not become active\n");
        return 1;
    }

    // The new-panel tab with its grid drawn, while the creation is being confirmed.
    kiki::test::createPanelThroughTab(form, {QStringLiteral("B"), QString(), QStringLiteral("5"),
                                             QStringLiteral("4"), QStringLiteral("50"),
                                             QStringLiteral("36")});
    shoot(QStringLiteral("new-panel.png"), around(&form));

    // The editor: labels written with right clicks, then a cell's tooltip.
    writeSamplePanel();
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    tabs->setCurrentIndex(1);
    auto* list = form.findChild<QListWidget*>(QStringLiteral("FileListBox"));
    list->item(0)->setSelected(true);
    const kiki::test::ModalAction editing(
        TPanelEditFm::staticMetaObject.className(), [](QWidget* w) {
            auto* editor = static_cast<TPanelEditFm*>(w);
            const char16_t* labels[] = {u"照明1", u"照明2", u"電源",  u"音量",
                                        u"入力1", u"入力2", u"B面へ", u"照明をすべて消す",
                                        u"幕"};
            for (int i = 0; i < 9; ++i) {
                labelCell(editor, i % 4, i / 4, QString::fromUtf16(labels[i]));
            }
            const QPoint at = hoverOver(editor, 3, 0);
            QHelpEvent help(QEvent::ToolTip, at, editor->PictureWidget()->mapToGlobal(at));
            QApplication::sendEvent(editor->PictureWidget(), &help);
            QRect area = around(editor);
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->inherits("QTipLabel") && top->isVisible()) {
                    area |= top->geometry().adjusted(-8, -8, 8, 8);
                }
            }
            shoot(QStringLiteral("panel-editor.png"), area);
            // The view of every cell's command (F2; without a window manager the window need
            // not be the active one, which its key asks for).
            // The tooltip goes after a short fade; no shot may show it half gone.
            QToolTip::hideText();
            for (int waited = 0; waited < 2000 && tipShown(); waited += 20) {
                QTest::qWait(20);
            }
            auto* view = editor->findChild<kiki::editor::CommandView*>();
            view->Toggle();
            hoverOver(editor, 2, 2);
            shoot(QStringLiteral("command-view.png"), around(editor));
            view->Toggle();
            kiki::test::clickButton(editor, "SaveButton");
            kiki::test::clickButton(editor, "TyuusiButton");
        });
    kiki::test::clickButton(&form, "OpenButton");

    // The main window with the panel listed and previewed, labels and all.
    list->clearSelection();
    list->item(0)->setSelected(true);
    shoot(QStringLiteral("screenshot.png"), around(&form));
    return 0;
}
