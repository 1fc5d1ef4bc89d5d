#pragma once
// The command editor "コマンド登録": gives one button cell of the open panel its command.
// The cell changes only when the user registers; the dialog then ends with Accepted.
#include "TypedText.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

namespace kiki::panel {
class CButtonInfo;
class CPanelTable;
} // namespace kiki::panel

namespace Ui {
class TEditCommandFm;
}

class TEditCommandFm : public QDialog {
    Q_OBJECT
public:
    explicit TEditCommandFm(QWidget* owner);
    ~TEditCommandFm() override;

    // Fills the window from the cell, which it then edits in place on "登録". The table,
    // when given, is the panel the cell belongs to (for limits that count other cells).
    void LoadCell(kiki::panel::CButtonInfo& cell, const kiki::panel::CPanelTable* table = nullptr);

    // Enables the three sending options by the number of learned codes listed.
    void UpdateOptionChecks();

    // While a device exchange of this window runs, the window stays: a close asked for
    // meanwhile (登録, 中止, the close box) is carried out once the exchange has ended.
    void done(int result) override;

protected:
    // The close box asks before it throws away changes made since the window opened.
    void closeEvent(QCloseEvent* event) override;
    // Escape does nothing here: the ways out are 登録, 中止 and the close box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void ShowGroup();
    void CommandChange(int index);
    void UpdatePanelFileName();
    QString panelCode() const;
    void AddRemokonClick();
    void AllDeleteClick();
    void SendPortCBChange(int index);
    void TourokuButtonClick();
    void TyuusiButtonClick();
    void CloseBoxClick();
    void RelayTestButtonClick();
    void TestRemoconClick();
    // Plays one code for as long as the user keeps "止める" up.
    void holdDown(const std::string& codeText);
    // One code sent for a test; a failure is shown. False when it failed.
    bool sendTested(const std::string& codeText);
    // Shows that a test worked, with the time.
    void tested(const QString& what);

    // Shows a refusal and puts the focus where it can be mended.
    void refuse(const QString& text, QWidget* field = nullptr);
    // The relay number the window shows (empty reads as 0), or a refusal shown to the user.
    std::optional<int> relayNumber();

    // Runs a way out now, or keeps it for the end of the exchange under way (the first one
    // asked for is kept).
    void whenIdle(std::function<void()> action);
    void ExchangeEnded();
    // Everything the user can change, as one text: compared with the one taken when the
    // window was filled to tell whether anything was changed.
    QString stateText() const;

    std::unique_ptr<Ui::TEditCommandFm> ui;
    kiki::panel::CButtonInfo* Cell = nullptr;
    const kiki::panel::CPanelTable* Table = nullptr;
    char Kind = 0;
    kiki::editor::TypedText memo_;
    kiki::editor::TypedText gaibuCommand_;
    std::function<void()> pending_;
    QString opened_;
};
