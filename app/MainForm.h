#pragma once
// The main window: two tabs (新規作成, NewPanelPage; 既存ファイル, PanelListPage), the settings
// group with the two COM port numbers (PortSettingsGroup) and its lock button, and 終了. The
// window wires its parts, owns start-up and closing, and opens panels: from the list, after
// a creation, by path or handed over by another start, in the panel editor, modally.
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QStringList>
#include <memory>

namespace kiki::panel {
class CPanelTable;
}

namespace Ui {
class TMainPanelFm;
}

class TMainPanelFm : public QMainWindow {
    Q_OBJECT
public:
    // Runs FormCreate: creates the work folder. OptionMdl need not exist yet.
    explicit TMainPanelFm(QWidget* parent = nullptr);
    ~TMainPanelFm() override;

    // Opens the panel 機器操作<identifier>.tbl of the work folder: reads its table file,
    // checks its bitmap and shows the panel editor until it closes. Failures are shown.
    void OpenPanel(char identifier);
    // Opens the panel whose table file is at path (from the command line or another start):
    // directly when it lies in the work folder, else after copying it there with the user's
    // consent. Failures are shown as 開く shows them.
    void OpenFile(const QString& path);
    // A message from another start: brings the program to the front and opens the path it
    // carries, if any, as soon as no window is waiting for the user.
    void HandOver(const QString& path);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void CancelButtonClick();
    // Locks, reads and checks the table file at path, then shows the panel editor.
    void OpenPanelFile(const QString& path);
    // Shows the panel editor on a table that has been read and checked, then lists the
    // panels again with this one selected.
    void ShowEditor(kiki::panel::CPanelTable& table, const QString& path);
    void OpenPendingPath();
    // The size and place of the last run, kept on the screen; stored again at close.
    void RestorePlace();
    void SavePlace();
    QMargins FrameMargins() const;
    QRect AvailableArea(const QRect& place) const;

    std::unique_ptr<Ui::TMainPanelFm> ui;
    // The store is read at the first show only, and written at close only after that read,
    // so a window closed before it was ever shown cannot overwrite the stored ports with 0.
    bool settingsLoaded_ = false;
    bool settingsSaved_ = false;
    // Paths handed over by other starts, in the order they came, waiting until no window
    // waits for the user.
    QStringList pendingPaths_;
    bool opening_ = false;
};
