// Publishing while another program (the host) holds the published table file open: a real
// second process holds it, with and without write sharing, never with delete sharing.
#include "AtomicWrite.h"
#include "CPanelTable.h"
#include "Folders.h"
#include "GuiTestSupport.h"
#include "InputStrForm.h"
#include "MessageBox.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelTestSupport.h"
#include "TableFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>
#include <memory>

using kiki::MessageBox;

namespace {

// Compared in full with the messages shown, so a change to the question's wording has to be made
// here as well.
const QString publishQuestion = QStringLiteral(u"ヴァントレルに反映させますか？");

// One row of two cells of 40 × 30 pixels, each code padded to four characters. The size line has
// to agree with the gridBmp(2, 1, 40, 30) picture that init writes beside it.
QByteArray smallTable() {
    using kiki::test::sj;
    return QByteArray::fromStdString(sj("機器操作A.bmp") + "\r\n40,30,2,1\r\nR0  X5  \r\n\r\n" +
                                     sj("<バッファローリモコンデータ>") + "\r\n<END>\r\n");
}

// A second process holding a file open until it is let go.
class Holder {
public:
    // Returns true only once the process has printed "held". Going on after the mere start could
    // let the publish run before the file is open.
    bool hold(const QString& path, const QString& sharing) {
        process_.setProgram(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/file_holder.exe"));
        process_.setArguments({QDir::toNativeSeparators(path), sharing});
        process_.start();
        if (!process_.waitForStarted(30000)) {
            qWarning("file_holder did not start: %s", qPrintable(process_.errorString()));
            return false;
        }
        // A wake-up may bring only part of a line, so this waits until a whole one is there; the
        // 30 seconds apply to each wait, not to the total.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000)) {
                qWarning("file_holder said nothing");
                return false;
            }
        }
        const QByteArray line = process_.readLine().trimmed();
        if (line != "held") {
            qWarning("file_holder: %s", line.constData());
            return false;
        }
        return true;
    }
    // Closing the process's standard input tells it to end. Waiting for its exit matters, as its
    // handle on the file is surely gone only then.
    bool letGo() {
        process_.closeWriteChannel();
        return process_.waitForFinished(30000) && process_.exitCode() == 0;
    }
    // Covers a test that returns early from a failed check; after a successful letGo the process
    // is no longer running and nothing is done.
    ~Holder() {
        if (process_.state() != QProcess::NotRunning) {
            letGo();
        }
    }

private:
    QProcess process_;
};

} // namespace

// Each row starts from a pair that init has already published, so there is a file to hold and a
// known state to compare with. The test then publishes twice, once while the file is held and once
// after it is let go, and compares bytes on disk each time.
class PublishHeldFileTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    std::unique_ptr<kiki::panel::CPanelTable> table;
    std::unique_ptr<TPanelEditFm> editor;
    // Never reset between rows, so each save differs from the one before. With three saves a row,
    // the two rows use 1 to 3 and 4 to 6; the code has room for one digit, so the count must stay
    // below 10.
    int round = 0;

    static QString work(const QString& name) {
        return QDir(kiki::folders::workFolder()).filePath(name);
    }
    static QString published(const QString& name) {
        return QDir(kiki::folders::publishFolder()).filePath(name);
    }
    static QByteArray bytes(const QString& path) { return kiki::test::readFileBytes(path); }

    // Changes both files of the pair (a cell's command and the picture), then 保存 and はい.
    void saveAndPublish() {
        ++round;
        table->Buttons[1].PutCode({'X', static_cast<char>('0' + round), ' ', ' '});
        const QPoint cell(20, 15);
        // The point (20, 15) is the middle of cell 0. The right click waits until the editor
        // reports that cell as hovered.
        QTest::mouseMove(editor->windowHandle(),
                         editor->PictureWidget()->mapTo(editor.get(), cell));
        QTRY_COMPARE(editor->HoverIndex(), 0);
        // Set up before the click, because the input dialog is answered while the click is still
        // being handled.
        const auto label =
            kiki::test::ModalAction::on<TInputStringFm>([n = round](TInputStringFm* d) {
                kiki::test::typeText(d->VString(), QString::number(n));
                kiki::test::clickButton(d, "Button1");
            });
        QTest::mouseClick(editor->PictureWidget(), Qt::RightButton, {}, cell);
        QVERIFY(label->ran());
        // Drops earlier messages, so that the checks after a save see only its own.
        messages->clear();
        messages->queueAnswer(MessageBox::Answer::Yes);
        kiki::test::clickButton(editor.get(), "SaveButton");
    }

    // The question only, and both published files equal to the saved ones.
    void expectPublished() {
        // Comparing the whole list also makes any warning after the question fail the check.
        QCOMPARE(messages->texts(), std::vector<QString>{publishQuestion});
        QCOMPARE(bytes(published(QStringLiteral(u"機器操作A.tbl"))),
                 bytes(work(QStringLiteral(u"機器操作A.tbl"))));
        QCOMPARE(bytes(published(QStringLiteral(u"機器操作A.bmp"))),
                 bytes(work(QStringLiteral(u"機器操作A.bmp"))));
    }

private slots:
    void init() {
        setUpTest();
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.tbl"), smallTable());
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作A.bmp"),
                                  kiki::test::gridBmp(2, 1, 40, 30));
        table = std::make_unique<kiki::panel::CPanelTable>();
        QCOMPARE(table->ReadTable(kiki::folders::toPath(work(QStringLiteral(u"機器操作A.tbl")))),
                 QString());
        QCOMPARE(table->CheckBitmap(), QString());
        editor = std::make_unique<TPanelEditFm>(nullptr);
        QVERIFY(editor->Bind(*table));
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        // Puts both files in the publish folder, since the holder needs an existing table file to
        // open.
        saveAndPublish();
        expectPublished();
    }
    void cleanup() {
        // The editor was bound to the table by reference, so it goes first.
        editor.reset();
        table.reset();
        tearDownTest();
    }

    // Held with write sharing: the rename is refused, the file is written in place and
    // nothing is reported. Held for reading only: both ways fail, the message names the
    // table file and both published files stay as they were; once the holder lets go, the
    // next publish goes through.
    void publishWhileHeld_data() {
        QTest::addColumn<QString>("sharing");
        QTest::addColumn<bool>("published");
        QTest::newRow("read and write sharing") << QStringLiteral("read-write") << true;
        QTest::newRow("read sharing only") << QStringLiteral("read") << false;
    }
    void publishWhileHeld() {
        QFETCH(QString, sharing);
        QFETCH(bool, published);
        // The fetched flag hides the function of the same name, hence the this->.
        const QString tableTarget = this->published(QStringLiteral(u"機器操作A.tbl"));
        const QString bitmapTarget = this->published(QStringLiteral(u"機器操作A.bmp"));
        const QByteArray tableBefore = bytes(tableTarget);
        const QByteArray bitmapBefore = bytes(bitmapTarget);

        Holder holder;
        QVERIFY(holder.hold(tableTarget, sharing));
        saveAndPublish();
        if (published) {
            expectPublished();
        } else {
            // The question comes first and the warning second.
            QCOMPARE(messages->shown().size(), 2u);
            QCOMPARE(messages->shown()[1].kind, MessageBox::Kind::Warning);
            const QString expected =
                QStringLiteral(u"テーブルファイルを「%1」にコピーできませんでした。"
                               u"（反映先のファイルは前のままです）")
                    .arg(tableTarget);
            QVERIFY2(messages->shown()[1].text.startsWith(expected),
                     qPrintable(messages->shown()[1].text));
            QCOMPARE(bytes(tableTarget), tableBefore);
            // The bitmap is not held, yet it must stay old too: a new picture beside an old table
            // would be a mismatched pair.
            QCOMPARE(bytes(bitmapTarget), bitmapBefore);
        }
        QVERIFY(holder.letGo());
        saveAndPublish();
        expectPublished();
        // Just the table and the bitmap: no temporary file may be left behind by either publish.
        QCOMPARE(QDir(kiki::folders::publishFolder()).entryList(QDir::Files).size(), 2);
        // expectPublished would also pass if a save had changed nothing, so this shows that new
        // content arrived. In the first row the code goes from X1 to X3.
        QVERIFY(bytes(tableTarget) != tableBefore);
        QVERIFY(bytes(bitmapTarget) != bitmapBefore);
    }
};

KIKI_GUI_TEST_MAIN(PublishHeldFileTest)
#include "PublishHeldFileTest.moc"
