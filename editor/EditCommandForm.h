#pragma once
// The command editor "コマンド登録": gives one button cell of the open panel its command.
// The cell changes only when the user registers; the dialog then ends with Accepted.
#include "TypedText.h"

#include <QDialog>
#include <memory>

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

private:
    void FormCreate();
    void ShowGroup();
    void CommandChange(int index);
    void UpdatePanelFileName();
    void AddRemokonClick();
    void AllDeleteClick();
    void SendPortCBChange(int index);
    void TourokuButtonClick();
    void TyuusiButtonClick();
    void RelayTestButtonClick();
    void TestRemoconClick();
    // Plays one code for as long as the user keeps "止める" up.
    void holdDown(const std::string& codeText);

    // The register rules of the kinds that carry options; false leaves the cell as it was.
    bool StoreRemocon();
    bool StorePanel();
    bool StoreGaibu();
    bool StoreRelay();
    // Shows a refusal and puts the focus where it can be mended.
    void refuse(const QString& text, QWidget* field = nullptr);

    std::unique_ptr<Ui::TEditCommandFm> ui;
    kiki::panel::CButtonInfo* Cell = nullptr;
    const kiki::panel::CPanelTable* Table = nullptr;
    char Kind = 0;
    kiki::editor::TypedText memo_;
    kiki::editor::TypedText gaibuCommand_;
};
