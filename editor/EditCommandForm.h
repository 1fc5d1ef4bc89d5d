#pragma once
// The command editor "コマンド登録": gives one button cell of the open panel its command.
// The cell changes only when the user registers; the dialog then ends with Accepted.
#include <QDialog>

namespace kiki::panel {
class CButtonInfo;
class CPanelTable;
} // namespace kiki::panel

class TEditCommandFm : public QDialog {
    Q_OBJECT
public:
    explicit TEditCommandFm(QWidget* owner);
    ~TEditCommandFm() override;

    // Fills the window from the cell, which it then edits in place on "登録". The table,
    // when given, is the panel the cell belongs to (for limits that count other cells).
    void LoadCell(kiki::panel::CButtonInfo& cell, const kiki::panel::CPanelTable* table = nullptr);

private:
    kiki::panel::CButtonInfo* Cell = nullptr;
    const kiki::panel::CPanelTable* Table = nullptr;
};
