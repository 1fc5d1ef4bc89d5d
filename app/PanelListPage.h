#pragma once
// The tab 既存ファイル: the panels of the work folder, the preview of the selected one's
// bitmap, the problem marks of a background check, 開く (or Enter in the list), which asks
// the main window to open the selected panel, and the panels written as one web page.
#include <QList>
#include <QWidget>
#include <memory>

namespace Ui {
class PanelListPage;
}

namespace kiki::app {

class PanelProblemMarker;

class PanelListPage : public QWidget {
    Q_OBJECT
public:
    explicit PanelListPage(QWidget* parent = nullptr);
    ~PanelListPage() override;

    // Lists the panels of the work folder again, nothing selected, and starts checking them
    // for problems.
    void refresh();
    // Makes the listed table file of this name the current one.
    void select(const QString& fileName);

    QList<QWidget*> tabStops() const;

signals:
    // 開く on the panel 機器操作<identifier>.tbl.
    void openRequested(char identifier);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FileListBoxChange();
    void OpenButtonClick();
    // Writes the panels of the work folder as one web page and opens it in the browser.
    void SiteExportButtonClick();

    std::unique_ptr<Ui::PanelListPage> ui;
    // Marks the listed panels' problems once a background check of them is done.
    PanelProblemMarker* problemMarker_ = nullptr;
};

} // namespace kiki::app
