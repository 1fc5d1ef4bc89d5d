#include "EditCommandForm.h"

#include "CButtonInfo.h"
#include "CPanelTable.h"

// The window's controls are being built; until then it opens empty and changes nothing.
TEditCommandFm::TEditCommandFm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral(u"コマンド登録"));
}

TEditCommandFm::~TEditCommandFm() = default;

void TEditCommandFm::LoadCell(kiki::panel::CButtonInfo& cell,
                              const kiki::panel::CPanelTable* table) {
    Cell = &cell;
    Table = table;
}
