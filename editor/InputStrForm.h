#pragma once
// "文字列入力": asks for one line of text, which the panel editor then draws onto the panel
// picture. Enter and Escape do not close it; only its two buttons and the close box do.
#include <QDialog>
#include <memory>

class QLineEdit;

namespace Ui {
class TInputStringFm;
}

class TInputStringFm : public QDialog {
    Q_OBJECT
public:
    explicit TInputStringFm(QWidget* owner);
    ~TInputStringFm() override;

    // The edit holding the text; read it after an Accepted result.
    QLineEdit* VString() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Button1Click();
    void Button2Click();
    void ShowNoteWhole();

    std::unique_ptr<Ui::TInputStringFm> ui;
};
