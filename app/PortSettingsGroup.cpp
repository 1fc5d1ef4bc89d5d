#include "PortSettingsGroup.h"

#include "Keyboard.h"
#include "MessageBox.h"
#include "NumberText.h"
#include "OptionModule.h"
#include "RemoconProtocol.h"
#include "SettingsStore.h"
#include "UiFont.h"
#include "ui_PortSettingsGroup.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <optional>

namespace kiki::app {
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

PortSettingsGroup::PortSettingsGroup(QWidget* parent)
    : QGroupBox(parent), ui(std::make_unique<Ui::PortSettingsGroup>()) {
    ui->setupUi(this);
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
    connect(ui->TestRimocon, &QPushButton::clicked, this, &PortSettingsGroup::TestRimoconClick);
}

PortSettingsGroup::~PortSettingsGroup() = default;

void PortSettingsGroup::setLockButton(QPushButton* button) {
    lockButton_ = button;
    connect(button, &QPushButton::clicked, this, &PortSettingsGroup::Button1Click);
}

QList<QWidget*> PortSettingsGroup::tabStops() const {
    return {ui->RelayPortEd, ui->RemoconPortEd, ui->TestRimocon};
}

void PortSettingsGroup::LoadSettings() {
    const auto store = kiki::settings::open();
    OptionMdl->RelayPort = kiki::parsePortSetting(store->value(relayPortKey), defaultRelayPort);
    OptionMdl->RemoconPort =
        kiki::parsePortSetting(store->value(remoconPortKey), defaultRemoconPort);
    ui->RelayPortEd->setText(QString::number(OptionMdl->RelayPort));
    ui->RemoconPortEd->setText(QString::number(OptionMdl->RemoconPort));
}

void PortSettingsGroup::SaveSettings() {
    const auto store = kiki::settings::open();
    // Decimal text: REG_SZ in the registry, as other programs reading the key expect.
    store->setValue(relayPortKey, QString::number(OptionMdl->RelayPort));
    store->setValue(remoconPortKey, QString::number(OptionMdl->RemoconPort));
    store->sync();
    if (store->status() != QSettings::NoError) {
        kiki::MessageBox::warning(window(), QStringLiteral(u"設定を保存できませんでした。\n") +
                                                store->fileName());
    }
}

void PortSettingsGroup::FilterPortKey(QLineEdit* edit, QChar& key) {
    if (key == u'\t') {
        return;
    }
    // A full-width digit is the digit it shows.
    const std::optional<int> digit = kiki::parseNumberText(QString(key), 1, 9);
    if (!digit) {
        key = QChar(0);
        return;
    }
    const int port = *digit;
    edit->setText(QString::number(port));
    if (edit == ui->RelayPortEd) {
        OptionMdl->RelayPort = port;
    } else if (edit == ui->RemoconPortEd) {
        OptionMdl->RemoconPort = port;
    }
}

void PortSettingsGroup::Button1Click() {
    if (kiki::keyboard::shiftDown() && !isEnabledTo(window())) {
        setEnabled(true);
        ui->RelayPortEd->setFocus();
        lockButton_->setText(lockCaption);
    } else {
        setEnabled(false);
        lockButton_->setText(unlockCaption);
    }
}

// The presence test of the learning unit: only a port that cannot be opened is reported;
// an answer and a missing answer end alike.
void PortSettingsGroup::TestRimoconClick() {
    kiki::device::TestRimocon(window(), OptionMdl->RemoconPort);
}

bool PortSettingsGroup::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (event->type() != QEvent::KeyPress || !edit ||
        (edit != ui->RelayPortEd && edit != ui->RemoconPortEd) || !edit->isEnabled()) {
        return QGroupBox::eventFilter(watched, event);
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

} // namespace kiki::app
