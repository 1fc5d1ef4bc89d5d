#pragma once
// The main window: the existing-panel list with its preview, the new-panel tab, the
// settings group with the two COM port numbers (locked until unlocked with SHIFT held down)
// and the exit button. Opening a panel shows the panel editor modally.
#include <QMainWindow>
#include <QStringList>
#include <memory>

class QLineEdit;

namespace kiki::panel {
class CPanelTable;
}

namespace kiki::app {
class PanelProblemMarker;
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

    // Reads the two port numbers from the settings store into OptionMdl.
    void LoadSettings();
    // Writes the two port numbers of OptionMdl to the settings store.
    void SaveSettings();
    // The key filter of the port edits. key is the typed character; it comes back as 0
    // when the edit must not receive it.
    void FilterPortKey(QLineEdit* edit, QChar& key);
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void CancelButtonClick();
    void Button1Click();
    void TestRimoconClick();
    void TabSheet2Show();
    void UpdateListClick();
    // Writes the panels of the work folder as one web page and opens it in the browser.
    void SiteExportButtonClick();
    void FileListBoxChange();
    void OpenButtonClick();
    void FileNameExit();
    void OK_ButtonClick();
    void RefreshFileList();
    // Locks, reads and checks the table file at path, then shows the panel editor.
    void OpenPanelFile(const QString& path);
    // Shows the panel editor on a table that has been read and checked, then lists the
    // panels again with this one selected.
    void ShowEditor(kiki::panel::CPanelTable& table, const QString& path);
    void OpenPendingPath();

    std::unique_ptr<Ui::TMainPanelFm> ui;
    // Marks the listed panels' problems once a background check of them is done.
    kiki::app::PanelProblemMarker* problemMarker_ = nullptr;
    // The store is read at the first show only, and written at close only after that read,
    // so a window closed before it was ever shown cannot overwrite the stored ports with 0.
    bool settingsLoaded_ = false;
    bool settingsSaved_ = false;
    // The bitmap name last proposed for an identifier; while the edit still holds it, a
    // new identifier gets its own name.
    QString proposedBitmapName_;
    // Paths handed over by other starts, in the order they came, waiting until no window
    // waits for the user.
    QStringList pendingPaths_;
    bool opening_ = false;
};
