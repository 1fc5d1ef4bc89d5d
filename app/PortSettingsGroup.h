#pragma once
// The group 設定: the COM port numbers of the relay board and the learning unit, and the
// unit's presence test. The group is locked until a button outside it is clicked with SHIFT
// held down; typing in a port edit takes one digit 1 to 9 (full-width digits too) and sets
// the option module at once. The numbers are read from the settings store once and written
// back when the main window closes.
#include <QChar>
#include <QGroupBox>
#include <QList>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class PortSettingsGroup;
}

namespace kiki::app {

class PortSettingsGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit PortSettingsGroup(QWidget* parent = nullptr);
    ~PortSettingsGroup() override;

    // The button that locks and unlocks the group (its caption tells which it does next).
    void setLockButton(QPushButton* button);

    // Reads the two port numbers from the settings store into OptionMdl and shows them.
    void LoadSettings();
    // Writes the two port numbers of OptionMdl to the settings store; a failure is shown.
    void SaveSettings();
    // The key filter of the port edits. key is the typed character; it comes back as 0
    // when the edit must not receive it.
    void FilterPortKey(QLineEdit* edit, QChar& key);

    QList<QWidget*> tabStops() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Button1Click();
    void TestRimoconClick();

    std::unique_ptr<Ui::PortSettingsGroup> ui;
    QPushButton* lockButton_ = nullptr;
};

} // namespace kiki::app
