// Shows the command editor once for each option group, the string input dialog with a label
// typed, and the learning dialog while it waits for the unit, and saves each window as a PNG: the
// pictures in docs/ come from here. Run it on a real display or under Xvfb, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/default/tests/gui/editor_screenshots docs
#include "CButtonInfo.h"
#include "Cp932.h"
#include "EditCommandForm.h"
#include "GakusyuuForm.h"
#include "InputStrForm.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "PanelLabels.h"
#include "SettingsStore.h"
#include "SimProcess.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

namespace {

using kiki::panel::CButtonInfo;

bool save(QWidget& window, const QString& file) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    QTest::qWait(300);
    const bool ok = window.grab().save(file);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(file));
    return ok;
}

std::string code(int seed) {
    std::string text;
    for (int i = 0; i < 240; ++i) {
        text += QByteArray::number((i * 7 + seed) % 256, 16).rightJustified(2, '0').toUpper();
    }
    return text;
}

// The command editor on the cell, saved as file in out.
bool saveEditor(CButtonInfo& b, const QDir& out, const char* file) {
    TEditCommandFm form(nullptr);
    form.LoadCell(b);
    return save(form, out.filePath(QString::fromLatin1(file)));
}

CButtonInfo cell(const char* code4, int index) {
    CButtonInfo b;
    b.SetCode({code4[0], code4[1], code4[2], code4[3]}, index);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QTemporaryDir home;
    kiki::settings::setFileOverride(home.filePath(QStringLiteral("settings.ini")));
    TOptionMdl options;
    bool ok = true;

    CButtonInfo relay = cell("XA -", 3);
    ok &= saveEditor(relay, out, "command-editor-relay.png");

    CButtonInfo buffalo = cell("05 N", 5);
    buffalo.AddLine(kiki::cp932::fromUtf8("'テレビ 電源"));
    buffalo.AddLine(kiki::cp932::fromUtf8("SendPortＢ黄"));
    buffalo.AddLine(kiki::cp932::fromUtf8("電源\t") + code(1));
    buffalo.AddLine(kiki::cp932::fromUtf8("入力切替\t") + code(2));
    buffalo.AddLine("\t" + code(3));
    buffalo.AddLine(kiki::cp932::fromUtf8("音量＋\t") + code(4));
    ok &= saveEditor(buffalo, out, "command-editor-buffalo.png");

    CButtonInfo panel = cell("G7  ", 7);
    ok &= saveEditor(panel, out, "command-editor-panel.png");

    CButtonInfo gaibu = cell("R   ", 8);
    gaibu.SetGaibuCommand(kiki::cp932::fromUtf8("C:\\Program Files\\Vantorel\\照明.exe /on"));
    ok &= saveEditor(gaibu, out, "command-editor-gaibu.png");

    // Opened on a cell's label that needs more than an 80 x 60 cell holds.
    TInputStringFm input(nullptr);
    const QImage cellPicture(80, 60, QImage::Format_RGB32);
    input.SetLabel({QStringLiteral(u"リビングのエアコンを冷房にして窓を閉めて照明を全部消してから寝"
                                   u"室の照明を点ける"),
                    {}},
                   [&](const kiki::panel::CellLabel& label) {
                       return !kiki::editor::layoutLabel(cellPicture, QRect(0, 0, 80, 60), label,
                                                         input.font())
                                   .cut;
                   });
    ok &= save(input, out.filePath(QStringLiteral("input-string.png")));

    // The learning dialog waits for a unit that has not been shown a remote control yet.
    kiki::test::SimProcess sim({QStringLiteral("--learn-delay"), QStringLiteral("-1")});
    if (!sim.ready()) {
        std::printf("FAILED to start kikipanel-sim\n");
        return 1;
    }
    {
        QSettings s(home.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Ports/COM3"), sim.remocon);
    }
    options.RemoconPort = 3;
    TGakusyuuFm learning(nullptr);
    ok &= save(learning, out.filePath(QStringLiteral("learning-dialog.png")));
    // Stopped; "中止されました" goes to a scripted box, and the dialog closes by itself.
    const kiki::ScriptedMessageBox messages;
    learning.findChild<QPushButton*>(QStringLiteral("TyuusiButton"))->click();
    ok &= QTest::qWaitFor([&] { return !learning.isVisible(); }, 3000);
    return ok ? 0 : 1;
}
