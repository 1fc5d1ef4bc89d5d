#include "InputStrForm.h"

#include "UiFont.h"
#include "ui_InputStrForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

using kiki::panel::CellLabel;
using kiki::panel::LabelSize;

TInputStringFm::TInputStringFm(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TInputStringFm>()) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    ui->SizeBox->setCurrentIndex(static_cast<int>(LabelSize::Standard));
    // Room for the note on what does not fit, so that the window keeps its size.
    ui->FitNote->setMinimumHeight(ui->FitNote->fontMetrics().lineSpacing() * 2);
    QPalette warning = ui->FitNote->palette();
    warning.setColor(QPalette::WindowText, QColor(180, 0, 0));
    ui->FitNote->setPalette(warning);
    // Japanese text is typed here at once: the input method stays enabled and nothing asks
    // it for Latin or digits. Qt has no way to ask for the hiragana mode itself.
    ui->VString->setAttribute(Qt::WA_InputMethodEnabled, true);
    ui->VString->setInputMethodHints(Qt::ImhNone);
    setFixedSize(sizeHint());
    move(0, 0);
    connect(ui->Button1, &QPushButton::clicked, this, &TInputStringFm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TInputStringFm::Button2Click);
    connect(ui->VString, &QLineEdit::textChanged, this, &TInputStringFm::ShowFit);
    connect(ui->SizeBox, &QComboBox::currentIndexChanged, this, &TInputStringFm::ShowFit);
    connect(ui->CentreBox, &QCheckBox::toggled, this, &TInputStringFm::ShowFit);
}

TInputStringFm::~TInputStringFm() = default;

void TInputStringFm::SetLabel(const CellLabel& label, FitCheck fits) {
    Fits = std::move(fits);
    ui->SizeBox->setCurrentIndex(static_cast<int>(label.style.size));
    ui->CentreBox->setChecked(label.style.centred);
    ui->VString->setText(label.text);
    ui->VString->selectAll();
    ui->VString->setFocus();
    ShowFit();
}

CellLabel TInputStringFm::Label() const {
    return {ui->VString->text(),
            {static_cast<LabelSize>(std::clamp(ui->SizeBox->currentIndex(), 0, 2)),
             ui->CentreBox->isChecked()}};
}

QLineEdit* TInputStringFm::VString() const {
    return ui->VString;
}

// Said while typing, before OK: the label would be cut with "…".
void TInputStringFm::ShowFit() {
    const bool fits = !Fits || Fits(Label());
    ui->FitNote->setText(fits ? QString()
                              : QStringLiteral(u"この文字列はセルに収まりません。"
                                               u"収まらない分は「…」で切られます。"));
    ui->VString->setAccessibleDescription(ui->FitNote->text());
}

void TInputStringFm::Button1Click() {
    accept();
}

void TInputStringFm::Button2Click() {
    reject();
}
