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

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QtTest>
#include <algorithm>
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

// The lines of a label as it lays its text out: a label whose text can be selected lays it out
// in a document of its own. Empty when it has none.
QStringList laidOutLines(QLabel* label) {
    QStringList lines;
    label->grab(); // lays the text out at the label's width
    auto* document = label->findChild<QTextDocument*>();
    if (!document) {
        return lines;
    }
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

// Whether each name lies whole on one of the lines, as the user sees them (a word joiner has
// no width).
bool eachOnOneLine(const QStringList& names, const QStringList& lines) {
    return std::all_of(names.begin(), names.end(), [&lines](const QString& name) {
        return std::any_of(lines.begin(), lines.end(), [&name](const QString& line) {
            return QString(line).remove(QChar(0x2060)).contains(name);
        });
    });
}

// The text between each 「 and the 」 after it, as a user selects a name.
QList<std::pair<qsizetype, qsizetype>> bracketed(const QString& text) {
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (qsizetype open = text.indexOf(u'「'); open >= 0; open = text.indexOf(u'「', open + 1)) {
        const qsizetype close = text.indexOf(u'」', open + 1);
        if (close < 0) {
            break;
        }
        spans.append({open + 1, close - open - 1});
    }
    return spans;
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
        bool ran = false;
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
            ran = answer->ran();
        }
        kiki::MessageBox::setHandler(scripted);
        QVERIFY(ran);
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

    // Each name of a message box's text, whole on one line of the label as laid out, and
    // what the user copies or a screen reader reads of it.
    void boxNamesWholeAndCopiedAsTheyAre_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // Begins before the middle of the box's text and ends beyond it.
        const QString shortName = QStringLiteral(u"<b>とても長い名前の絵</b>.bmp");
        QTest::newRow("a name the line would break")
            << QStringLiteral(u"ファイルは前のままです。ビットマップ「%1」を保存できませんでした。")
                   .arg(shortName)
            << QStringList{shortName};
        // Wider than the text's room in a box, narrower than half the screen.
        const QString path =
            QStringLiteral(u"/home/利用者/ヴァントレルパネル作業/<i>機器操作A</i>.tbl");
        QTest::newRow("a name wider than the box")
            << QStringLiteral(u"テーブルファイル「%1」を書き込めませんでした。").arg(path)
            << QStringList{path};
        QTest::newRow("two names, each on its line")
            << QStringLiteral(u"ビットマップ「%1」を「機器操作K.tbl」も使っています"
                              u"（ラベルを書くと両方のパネルの絵が変わります）。")
                   .arg(shortName)
            << QStringList{shortName, QStringLiteral(u"機器操作K.tbl")};
        QTest::newRow("a name on a line of its own already")
            << QStringLiteral(u"指定されたファイルがありません\n「%1」").arg(path)
            << QStringList{path};
    }

    void boxNamesWholeAndCopiedAsTheyAre() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QClipboard* clipboard = QGuiApplication::clipboard();
        QString shown;
        QStringList lines;
        bool laidOut = false;
        QString accessible;
        QStringList selected;
        QStringList copied;
#ifdef Q_OS_WIN
        QString boxCopied;
#endif
        bool ran = false;
        kiki::MessageBox::Handler* scripted = kiki::MessageBox::setHandler(nullptr);
        {
            const auto look = ModalAction::on<QMessageBox>([&](QMessageBox* box) {
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                if (!label) {
                    box->reject();
                    return;
                }
                // The box settles its size after it is shown.
                laidOut = QTest::qWaitFor([&] { return eachOnOneLine(names, laidOutLines(label)); },
                                          2000);
                lines = laidOutLines(label);
                shown = shownText(label->text(), label->textFormat());
                accessible = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
#ifdef Q_OS_WIN
                // Ctrl+C copies the whole box where the platform's boxes do.
                clipboard->clear();
                box->button(QMessageBox::Ok)->setFocus();
                QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
                boxCopied = clipboard->text();
#endif
                // A name selected between its brackets, and copied.
                label->setFocus();
                for (const auto& [start, length] : bracketed(label->text())) {
                    clipboard->clear();
                    label->setSelection(static_cast<int>(start), static_cast<int>(length));
                    selected << label->selectedText();
                    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                    copied << clipboard->text();
                }
                box->button(QMessageBox::Ok)->click();
            });
            kiki::MessageBox::warning(nullptr, text);
            ran = look->ran();
        }
        kiki::MessageBox::setHandler(scripted);
        QVERIFY(ran);

        // What the user copies, and what a screen reader reads, is the text as it is; only
        // line breaks may have been added to it.
        QCOMPARE(copied, names);
        QCOMPARE(selected, names);
        QCOMPARE(QString(shown).remove(u'\n'), QString(text).remove(u'\n'));
        QCOMPARE(accessible, shown);
        QVERIFY2(!lines.isEmpty(), "the box's text is laid out in a document");
        QVERIFY2(laidOut, qPrintable(lines.join(u'|')));
#ifdef Q_OS_WIN
        for (const QString& name : names) {
            QVERIFY2(boxCopied.contains(name), qPrintable(boxCopied));
        }
#endif
    }
};

KIKI_GUI_TEST_MAIN(PlainTextTest)
#include "PlainTextTest.moc"
