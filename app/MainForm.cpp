#include "MainForm.h"

#include "Keyboard.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "RemoconProtocol.h"
#include "SettingsStore.h"
#include "UiFont.h"
#include "ui_MainForm.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <optional>

namespace {

const QString relayPortKey = QStringLiteral("Env/RelayPort");
const QString remoconPortKey = QStringLiteral("Env/RemoconPort");
constexpr int defaultRelayPort = 1;
constexpr int defaultRemoconPort = 3;

const QString unlockCaption = QStringLiteral(u"設定変更\u3000SHIFTを押しながら");
const QString lockCaption = QStringLiteral(u"設定ロック");

// The character a key press types, as a Windows edit would receive it: keys that type
// nothing (arrows, Delete, SHIFT, ...) give none and are left to the edit itself.
std::optional<QChar> typedCharacter(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(u'\t');
    case Qt::Key_Backspace:
        return QChar(u'\b');
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(u'\r');
    case Qt::Key_Escape:
        return QChar(0x1b);
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    const QString text = event.text();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const auto mods = event.modifiers();
    if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier)) {
        // Ctrl+letter types a control character (so Ctrl+V pastes nothing); Ctrl with
        // anything else types nothing.
        const QChar c = text.at(0);
        if (c.isLetter() && c.unicode() < 0x80) {
            return QChar(static_cast<char16_t>(c.toUpper().unicode() & 0x1f));
        }
        return std::nullopt;
    }
    // More than one character at once (a composed sequence) is never a single digit.
    return text.size() == 1 ? text.at(0) : QChar(QChar::ReplacementCharacter);
}

} // namespace

TMainPanelFm::TMainPanelFm(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainPanelFm>()) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    move(0, 0);

    for (QLineEdit* edit : {ui->RelayPortEd, ui->RemoconPortEd}) {
        edit->setFont(kiki::uiFont(19));
        // One character by typing or pasting; a stored number of more digits is still shown
        // whole (maxLength would cut "12" to "1").
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".?")), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
    }

    connect(ui->CancelButton, &QPushButton::clicked, this, &TMainPanelFm::CancelButtonClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TMainPanelFm::Button1Click);
    connect(ui->TestRimocon, &QPushButton::clicked, this, &TMainPanelFm::TestRimoconClick);

    FormCreate();
}

TMainPanelFm::~TMainPanelFm() = default;

void TMainPanelFm::FormCreate() {
    // An existing folder, or a failure, passes silently. The documents folder is made too:
    // unlike Windows, a Linux account need not have one.
    QDir().mkpath(TOptionMdl::GetWorkFolder(this));
}

void TMainPanelFm::FormShow() {
    if (settingsLoaded_) {
        return;
    }
    LoadSettings();
    settingsLoaded_ = true;
    ui->RelayPortEd->setText(QString::number(OptionMdl->RelayPort));
    ui->RemoconPortEd->setText(QString::number(OptionMdl->RemoconPort));
}

void TMainPanelFm::FormClose() {
    if (!settingsLoaded_ || settingsSaved_) {
        return;
    }
    settingsSaved_ = true;
    SaveSettings();
}

void TMainPanelFm::LoadSettings() {
    const auto store = kiki::settings::open();
    OptionMdl->RelayPort = kiki::parsePortSetting(store->value(relayPortKey), defaultRelayPort);
    OptionMdl->RemoconPort =
        kiki::parsePortSetting(store->value(remoconPortKey), defaultRemoconPort);
}

void TMainPanelFm::SaveSettings() {
    const auto store = kiki::settings::open();
    // Decimal text: REG_SZ in the registry, as other programs reading the key expect.
    store->setValue(relayPortKey, QString::number(OptionMdl->RelayPort));
    store->setValue(remoconPortKey, QString::number(OptionMdl->RemoconPort));
    store->sync();
    if (store->status() != QSettings::NoError) {
        kiki::MessageBox::warning(this, QStringLiteral(u"設定を保存できませんでした。\n") +
                                            store->fileName());
    }
}

void TMainPanelFm::FilterPortKey(QLineEdit* edit, QChar& key) {
    if (key == u'\t') {
        return;
    }
    if (key < u'1' || key > u'9') {
        key = QChar(0);
        return;
    }
    edit->setText(key);
    const int port = key.unicode() - u'0';
    if (edit == ui->RelayPortEd) {
        OptionMdl->RelayPort = port;
    } else if (edit == ui->RemoconPortEd) {
        OptionMdl->RemoconPort = port;
    }
}

void TMainPanelFm::CancelButtonClick() {
    close();
}

void TMainPanelFm::Button1Click() {
    if (kiki::keyboard::shiftDown() && !ui->OptionGroup->isEnabledTo(this)) {
        ui->OptionGroup->setEnabled(true);
        ui->RelayPortEd->setFocus();
        ui->Button1->setText(lockCaption);
    } else {
        ui->OptionGroup->setEnabled(false);
        ui->Button1->setText(unlockCaption);
    }
}

// The presence test of the learning unit: only a port that cannot be opened is reported;
// an answer and a missing answer end alike.
void TMainPanelFm::TestRimoconClick() {
    kiki::device::TestRimocon(this, OptionMdl->RemoconPort);
}

void TMainPanelFm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainPanelFm::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

bool TMainPanelFm::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (event->type() != QEvent::KeyPress || !edit ||
        (edit != ui->RelayPortEd && edit != ui->RemoconPortEd) || !edit->isEnabled()) {
        return QMainWindow::eventFilter(watched, event);
    }
    const std::optional<QChar> typed = typedCharacter(*static_cast<QKeyEvent*>(event));
    if (!typed) {
        return false;
    }
    QChar key = *typed;
    FilterPortKey(edit, key);
    // A tab goes on to move the focus. Anything else is consumed here: swallowed, or the
    // digit FilterPortKey has already put into the edit, which takes nothing more.
    return key != u'\t';
}
