#pragma once
// The main window: the existing-panel list with its preview, the new-panel tab, the
// settings group with the two COM port numbers (locked until unlocked with SHIFT held down)
// and the exit button. Opening a panel shows the panel editor modally.
#include <QMainWindow>
#include <memory>

class QLineEdit;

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

protected:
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
    void FileListBoxChange();
    void OpenButtonClick();
    void FileNameExit();
    void OK_ButtonClick();
    void RefreshFileList();

    std::unique_ptr<Ui::TMainPanelFm> ui;
    // The store is read at the first show only, and written at close only after that read,
    // so a window closed before it was ever shown cannot overwrite the stored ports with 0.
    bool settingsLoaded_ = false;
    bool settingsSaved_ = false;
    // The bitmap name last proposed for an identifier; while the edit still holds it, a
    // new identifier gets its own name.
    QString proposedBitmapName_;
};
