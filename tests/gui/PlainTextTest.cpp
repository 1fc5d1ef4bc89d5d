// Text from files shown as it is: a bitmap name, a command line or a memo that holds markup
// is shown as its characters, never rendered as HTML, wherever the windows show it; and a
// message box keeps each name whole on one line without characters the user would copy.
#include "CPanelTable.h"
#include "Folders.h"
#include "GuiTestSupport.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelMarks.h"
#include "PanelTestSupport.h"
#include "PicturePreview.h"
#include "TableFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>
#include <memory>

using kiki::test::ModalAction;
using kiki::test::shownText;
using kiki::test::sj;

namespace {

// A bitmap name a table file may hold (a plain file name: no folder, no colon) that Qt would
// render as a red heading and a picture, with an entity it would decode.
QString hostileName() {
    return QStringLiteral(u"<h1><font color=\"red\">見出し<img src=\"x.png\">&amp;.bmp");
}

// A command line that would lose its markup and its double spaces as HTML.
QString hostileCommand() {
    return QStringLiteral(u"notepad.exe  <b>太字</b>  &lt;");
}

// A panel of 3 × 2 cells of 40 × 30 pixels whose cell 0 runs the command line.
QByteArray tableWithCommand(const QString& command) {
    return QByteArray::fromStdString(kiki::test::crlf({
        sj("機器操作A.bmp"),
        "40,30,3,2",
        "R0  " + std::string(8, ' '),
        std::string(12, ' '),
        "",
        sj("<バッファローリモコンデータ>"),
        "<END>",
        "",
        sj("<外部コマンド>"),
        "0=" + sj(command.toUtf8().constData()),
        "<END>",
    }));
}

// What a place of the windows shows, and what it should show.
struct Seen {
    QString shown;
    QString expected;
};

} // namespace

class PlainTextTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    std::unique_ptr<kiki::panel::CPanelTable> table;
    std::unique_ptr<TPanelEditFm> editor;

    static void writePublishedFile(const QString& name, const QByteArray& bytes) {
        const QString publish = kiki::folders::publishFolder();
        QVERIFY(QDir().mkpath(publish));
        QFile file(QDir(publish).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QListWidget* list() { return form->findChild<QListWidget*>(QStringLiteral("FileListBox")); }

    // The main window listing a panel whose table names the hostile bitmap, which is missing.
    // The table is published, so that the panel's first problem is about the bitmap.
    void startWithHostilePanel() {
        const QByteArray tableText = kiki::test::tableNaming(hostileName().toUtf8().constData());
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作M.tbl"), tableText);
        writePublishedFile(QStringLiteral(u"機器操作M.tbl"), tableText);
        startUp();
        auto* marker = list()->findChild<kiki::app::PanelProblemMarker*>();
        QVERIFY(marker);
        QTRY_VERIFY(!marker->isChecking());
    }

    // Reads and checks the work folder's 機器操作A.tbl as the main window does and shows the
    // editor on it.
    void openEditor() {
        table = std::make_unique<kiki::panel::CPanelTable>();
        const QString path = kiki::test::workFile(QStringLiteral(u"機器操作A.tbl"));
        QCOMPARE(table->ReadTable(kiki::folders::toPath(path)), QString());
        QCOMPARE(table->CheckBitmap(), QString());
        editor = std::make_unique<TPanelEditFm>(nullptr);
        QVERIFY(editor->Bind(*table));
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }

    // The preview of the selected panel says why there is no picture, naming the bitmap.
    void seePreview(Seen& seen) {
        startWithHostilePanel();
        kiki::test::selectListedPanel(*form, QStringLiteral(u"機器操作M.tbl"));
        auto* preview = form->findChild<kiki::app::PicturePreview*>(QStringLiteral("Preview"));
        QVERIFY(preview);
        auto* label = preview->findChild<QLabel*>(QStringLiteral("PreviewText"));
        QVERIFY(label);
        seen = {shownText(label->text(), label->textFormat()),
                QStringLiteral(u"ビットマップがありません（%1）").arg(hostileName())};
    }

    // The list's tooltip of a panel with problems lists them, one a line.
    void seeListTooltip(Seen& seen) {
        startWithHostilePanel();
        kiki::test::selectListedPanel(*form, QStringLiteral(u"機器操作M.tbl"));
        QListWidgetItem* item =
            list()->findItems(QStringLiteral(u"機器操作M.tbl"), Qt::MatchExactly).value(0);
        QVERIFY(item);
        // The lines a screen reader gets for the row are the problems as they are.
        const QString lines = item->data(Qt::AccessibleDescriptionRole).toString();
        QVERIFY2(lines.section(u'\n', 0, 0)
                     .contains(QStringLiteral(u"「%1」がありません").arg(hostileName())),
                 qPrintable(lines));
        const QPoint at = list()->visualItemRect(item).center();
        QHelpEvent help(QEvent::ToolTip, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        seen = {shownText(QToolTip::text()), lines};
        QToolTip::hideText();
    }

    // The publish question's details: the published table names the hostile bitmap.
    void seePublishDetails(Seen& seen) {
        writePublishedFile(QStringLiteral(u"機器操作A.tbl"),
                           kiki::test::tableNaming(hostileName().toUtf8().constData()));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"),
                                  kiki::test::tableNaming("機器操作A.bmp"));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.bmp"),
                                  kiki::test::gridBmp(3, 2, 40, 30));
        openEditor();
        QString details;
        Qt::TextFormat format = Qt::AutoText;
        kiki::MessageBox::Handler* scripted = kiki::MessageBox::setHandler(nullptr);
        {
            const auto answer = ModalAction::on<QMessageBox>([&](QMessageBox* box) {
                if (auto* label =
                        box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
                    details = label->text();
                    format = label->textFormat();
                }
                box->button(QMessageBox::No)->click();
            });
            kiki::test::clickButton(editor.get(), "SaveButton");
            QVERIFY(answer->ran());
        }
        kiki::MessageBox::setHandler(scripted);
        seen = {
            shownText(details, format),
            QStringLiteral(u"ビットマップ：%1 → 機器操作A.bmp\n反映先にビットマップがありません")
                .arg(hostileName())};
    }

    // The panel editor's tooltip on a cell tells its command line.
    void seeCellTooltip(Seen& seen) {
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"),
                                  tableWithCommand(hostileCommand()));
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.bmp"),
                                  kiki::test::gridBmp(3, 2, 40, 30));
        openEditor();
        QWidget* picture = editor->PictureWidget();
        const QPoint at(20, 15);
        QTest::mouseMove(editor->windowHandle(), picture->mapTo(editor.get(), at));
        QTRY_COMPARE(editor->HoverIndex(), 0);
        QHelpEvent help(QEvent::ToolTip, at, picture->mapToGlobal(at));
        QApplication::sendEvent(picture, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        seen = {shownText(QToolTip::text()),
                QStringLiteral(u"外部プログラムの実行\nコマンドライン: %1").arg(hostileCommand())};
        QToolTip::hideText();
    }

private slots:
    void init() { setUpTest(); }
    void cleanup() {
        QToolTip::hideText();
        editor.reset();
        table.reset();
        tearDownTest();
    }

    void fileTextShownAsItIs_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("preview of a panel whose bitmap is missing") << QStringLiteral("preview");
        QTest::newRow("tooltip of that panel in the list") << QStringLiteral("list tooltip");
        QTest::newRow("details of the publish question") << QStringLiteral("publish details");
        QTest::newRow("tooltip of a cell in the panel editor") << QStringLiteral("cell tooltip");
    }

    void fileTextShownAsItIs() {
        QFETCH(QString, place);
        Seen seen;
        if (place == QStringLiteral("preview")) {
            seePreview(seen);
        } else if (place == QStringLiteral("list tooltip")) {
            seeListTooltip(seen);
        } else if (place == QStringLiteral("publish details")) {
            seePublishDetails(seen);
        } else {
            seeCellTooltip(seen);
        }
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(!seen.expected.isEmpty());
        QCOMPARE(seen.shown, seen.expected);
        QVERIFY(messages->shown().empty());
    }
};

KIKI_GUI_TEST_MAIN(PlainTextTest)
#include "PlainTextTest.moc"
