#include "InputStrForm.h"

#include "UiFont.h"
#include "ui_InputStrForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

namespace {
// Between the note and the edit, when the note pushes the edit down.
constexpr int MinGapBelowNote = 8;
} // namespace

TInputStringFm::TInputStringFm(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TInputStringFm>()) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    ShowNoteWhole();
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

// The note is wrapped to its width; when the font needs more lines than there is room for
// above the edit, everything below it moves down and the window grows.
void TInputStringFm::ShowNoteWhole() {
    QLabel* note = ui->Label1;
    note->setWordWrap(true);
    const int needed = note->heightForWidth(note->width());
    if (needed <= note->height()) {
        return;
    }
    const int gap = ui->VString->y() - note->geometry().bottom() - 1;
    const int grow = std::max(0, needed - note->height() - gap + MinGapBelowNote);
    note->resize(note->width(), needed);
    if (grow == 0) {
        return;
    }
    for (QWidget* below : {static_cast<QWidget*>(ui->VString), static_cast<QWidget*>(ui->Button1),
                           static_cast<QWidget*>(ui->Button2)}) {
        below->move(below->x(), below->y() + grow);
    }
    resize(width(), height() + grow);
}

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
