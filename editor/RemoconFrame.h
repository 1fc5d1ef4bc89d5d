#pragma once
// One row of the learned-code list: the code's memo, the code itself in small red letters,
// and "再学習", "テスト", "削除".
#include "TypedText.h"

#include <QFrame>
#include <memory>
#include <string>

namespace Ui {
class TRemoconFr;
}

class TRemoconBaseFr;

class TRemoconFr : public QFrame {
    Q_OBJECT
public:
    // A row of list, placed in parent (the list's scrolled content).
    TRemoconFr(TRemoconBaseFr* list, QWidget* parent);
    ~TRemoconFr() override;

    // The code text: 480 hexadecimal digits once learned, as loaded otherwise.
    const std::string& CodeText() const { return codeText_; }
    void SetCodeText(const std::string& codeText);

    // The memo as the user sees it, and its stored bytes.
    QString MemoText() const;
    void LoadMemo(const std::string& cp932);
    kiki::editor::TypedText& Memo() { return memo_; }
    const kiki::editor::TypedText& Memo() const { return memo_; }

    TRemoconBaseFr* const List;

private:
    void GakusyuuClick();
    void TestButtonClick();
    void DelButtonClick();

    std::unique_ptr<Ui::TRemoconFr> ui;
    std::string codeText_;
    kiki::editor::TypedText memo_;
};
