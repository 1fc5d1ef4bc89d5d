#pragma once
// "文字列入力": the label of a panel cell. It opens with the cell's label selected, so that
// typing replaces it; Enter is OK and Escape キャンセル (a label is one undo step in the
// panel editor, so nothing is lost either way). The label's size and place go with it, and
// the dialog says before OK when the text will not fit the cell.
#include "LabelSidecar.h"

#include <QDialog>
#include <functional>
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

    // Whether a label fits its cell whole; given by the caller, who knows the cell.
    using FitCheck = std::function<bool(const kiki::panel::CellLabel&)>;

    // The label the dialog opens with (selected) and the check of what is typed.
    void SetLabel(const kiki::panel::CellLabel& label, FitCheck fits = {});
    // The label as the user left it; read it after an Accepted result.
    kiki::panel::CellLabel Label() const;

    // The edit holding the text; read it after an Accepted result.
    QLineEdit* VString() const;

private:
    void Button1Click();
    void Button2Click();
    void ShowFit();

    std::unique_ptr<Ui::TInputStringFm> ui;
    FitCheck Fits;
};
