#pragma once
// Helpers for the tests of the command editor, its learned-code list and the learning
// dialog: message boxes that let a test act while they are up, the simulator's devices
// behind the COM ports, and learned codes with the bytes the unit receives for them.
#include "CButtonInfo.h"
#include "CPanelTable.h"
#include "EditCommandForm.h"
#include "GuiTestSupport.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "SimProcess.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kiki::test {

// A scripted message box that runs a test's action while a box with a given text is up,
// the way a user would act before dismissing it.
class HookedMessageBox : public ScriptedMessageBox {
public:
    using ScriptedMessageBox::ScriptedMessageBox;

    void whileShown(const QString& text, std::function<void()> action) {
        hooks_[text] = std::move(action);
    }

    MessageBox::Answer show(QWidget* parent, MessageBox::Kind kind, const QString& caption,
                            const QString& text) override {
        if (const auto it = hooks_.find(text); it != hooks_.end()) {
            it->second();
        }
        return ScriptedMessageBox::show(parent, kind, caption, text);
    }

private:
    std::map<QString, std::function<void()>> hooks_;
};

// COM numbers of the devices in the tests.
inline constexpr int RemoconCom = 7;
inline constexpr int RelayCom = 6;
inline constexpr int MissingCom = 8; // nothing behind it

// Puts the simulator's devices behind RemoconCom and RelayCom, and makes them the option
// module's ports.
inline void useSimulator(const TestHome& home, SimProcess& sim) {
    home.writeSettingsText(QStringLiteral("[Ports]\nCOM%1=%2\nCOM%3=%4\nCOM%5=/nonexistent/tty\n")
                               .arg(RemoconCom)
                               .arg(sim.remoconOnCom(RemoconCom))
                               .arg(RelayCom)
                               .arg(sim.relayOnCom(RelayCom))
                               .arg(MissingCom)
                               .toUtf8());
    OptionMdl->RemoconPort = RemoconCom;
    OptionMdl->RelayPort = RelayCom;
}

// A learned code text: 240 bytes counting up from seed, as 480 upper-case digits.
inline std::string codeText(int seed) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 240; ++i) {
        const int b = (seed + i) & 0xFF;
        text += Hex[b >> 4];
        text += Hex[b & 0x0F];
    }
    return text;
}

// What the unit receives for one send of code on output port portIndex, in the
// simulator's hex: 't', the port byte, then the code's bytes (whose hex is the code text).
inline QByteArray sendBytes(const std::string& code, int portIndex) {
    return QByteArray("74") + QByteArray::number(0x31 + portIndex, 16).toUpper() +
           QByteArray::fromStdString(code);
}

// Runs action on the first modal window that comes up (polling every 20 ms, at most
// limitMs), as a user who clicks in a dialog that has just opened.
inline void onModal(std::function<void(QWidget*)> action, int limitMs = 5000) {
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, limitMs, action] {
        *waited += 20;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (*waited > limitMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// What each editor test starts from: a temporary home, the watchdog, scripted message
// boxes, the option module and, once a test opens one, the command editor.
struct EditorFixture {
    TestHome home;
    ModalWatchdog watchdog{8000};
    std::unique_ptr<HookedMessageBox> messages;
    std::unique_ptr<TOptionMdl> options;
    std::unique_ptr<TEditCommandFm> form;

    // For a test's init() and cleanup().
    void setUp() {
        home.reset();
        watchdog.clear();
        messages = std::make_unique<HookedMessageBox>();
        options = std::make_unique<TOptionMdl>();
    }
    void tearDown() {
        form.reset();
        options.reset();
        messages.reset();
        QCOMPARE(watchdog.strays(), 0);
    }

    // Shows the command editor on the cell, as the panel editor does.
    void openEditor(panel::CButtonInfo& cell, const panel::CPanelTable* table = nullptr) {
        form = std::make_unique<TEditCommandFm>(nullptr);
        form->LoadCell(cell, table);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
};

} // namespace kiki::test
