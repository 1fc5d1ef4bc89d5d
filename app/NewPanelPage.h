#pragma once
// The tab 新規作成: the identifier, the bitmap name proposed from it, the grid's numbers and
// 作成, which checks them in the order the user meets them and writes the new panel's table
// file and grid bitmap into the work folder. Opening the new panel is the main window's.
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

namespace Ui {
class NewPanelPage;
}

namespace kiki::app {

class NewPanelPage : public QWidget {
    Q_OBJECT
public:
    explicit NewPanelPage(QWidget* parent = nullptr);
    ~NewPanelPage() override;

    // The page's controls in the order Tab visits them.
    QList<QWidget*> tabStops() const;

signals:
    // The panel 機器操作<identifier>.tbl has been written. The entries are emptied once the
    // receivers return.
    void created(char identifier);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FileNameExit();
    void OK_ButtonClick();

    std::unique_ptr<Ui::NewPanelPage> ui;
    // The bitmap name last proposed for an identifier; while the edit still holds it, a
    // new identifier gets its own name.
    QString proposedBitmapName_;
};

} // namespace kiki::app
