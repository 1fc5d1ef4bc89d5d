#include "InputStrForm.h"

#include "UiFont.h"
#include "ui_InputStrForm.h"

#include <QKeyEvent>

TInputStringFm::TInputStringFm(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TInputStringFm>()) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    setFixedSize(size());
    move(0, 0);
    // Japanese text is typed here at once: the input method stays enabled and nothing asks
    // it for Latin or digits. Qt has no way to ask for the hiragana mode itself.
    ui->VString->setAttribute(Qt::WA_InputMethodEnabled, true);
    ui->VString->setInputMethodHints(Qt::ImhNone);
    connect(ui->Button1, &QPushButton::clicked, this, &TInputStringFm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TInputStringFm::Button2Click);
}

TInputStringFm::~TInputStringFm() = default;

QLineEdit* TInputStringFm::VString() const {
    return ui->VString;
}

void TInputStringFm::Button1Click() {
    accept();
}

void TInputStringFm::Button2Click() {
    reject();
}

// Neither button is a default or cancel button: Enter and Escape go nowhere. QDialog would
// otherwise close on Escape.
void TInputStringFm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
