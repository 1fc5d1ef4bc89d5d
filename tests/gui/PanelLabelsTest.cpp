// Labels through the real panel editor, saved and opened again between steps: a label written
// in an earlier session is replaced without a trace, a panel without its labels file (or
// whose bitmap another program changed) gets its label line cleared, and long labels wrap or
// are cut. The saved bitmaps are compared pixel for pixel with expected pictures.
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Folders.h"
#include "GuiTestSupport.h"
#include "InputStrForm.h"
#include "LabelSidecar.h"
#include "MessageBox.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelTestSupport.h"
#include "PanelTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>
#include <map>
#include <memory>

using kiki::MessageBox;
using kiki::test::ModalAction;

namespace {

constexpr int Columns = 3;
constexpr int Rows = 2;
constexpr int Width = 80;
constexpr int Height = 60;

// A table file of 3 x 2 empty cells of 80 x 60 naming the bitmap.
QByteArray tableText(const char* bitmap) {
    return QByteArray(bitmap) + "\r\n80,60,3,2\r\n            \r\n            \r\n\r\n" +
           QByteArray::fromStdString(kiki::panel::buffaloTag()) + "\r\n" +
           QByteArray::fromStdString(kiki::panel::endTag()) + "\r\n\r\n" +
           QByteArray::fromStdString(kiki::panel::externalTag()) + "\r\n" +
           QByteArray::fromStdString(kiki::panel::endTag()) + "\r\n";
}

QImage gridPicture() {
    return QImage::fromData(kiki::test::gridBmp(Columns, Rows, Width, Height), "bmp")
        .convertToFormat(QImage::Format_RGB32);
}

// The first differing pixel, for the failure message.
QString firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return QStringLiteral("sizes differ");
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return QStringLiteral("first difference at %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
            }
        }
    }
    return {};
}

} // namespace

class PanelLabelsTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    std::unique_ptr<kiki::panel::CPanelTable> table;
    std::unique_ptr<TPanelEditFm> editor;

    static QString path(const QString& name) { return kiki::test::workFile(name); }
    static QString tableName(const QString& id) {
        return QStringLiteral(u"機器操作%1.tbl").arg(id);
    }
    static QString bitmapName(const QString& id) { return id.toLower() + QStringLiteral(".bmp"); }
    static QString sidecarName(const QString& id) {
        return QStringLiteral(u"機器操作%1.labels").arg(id);
    }

    // A new panel on the grid bitmap.
    void create(const QString& id) {
        kiki::test::writeWorkFile(tableName(id), tableText(qPrintable(bitmapName(id))));
        kiki::test::writeWorkFile(bitmapName(id),
                                  kiki::test::gridBmp(Columns, Rows, Width, Height));
    }

    // Reads and checks the panel as the main window does, and shows the editor.
    void open(const QString& id) {
        editor.reset();
        table = std::make_unique<kiki::panel::CPanelTable>();
        QCOMPARE(table->ReadTable(kiki::folders::toPath(path(tableName(id)))), QString());
        QCOMPARE(table->CheckBitmap(), QString());
        editor = std::make_unique<TPanelEditFm>(nullptr);
        QVERIFY(editor->Bind(*table));
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }

    void close() {
        editor.reset();
        table.reset();
    }

    static QPoint centre(int cell) {
        return {cell % Columns * Width + Width / 2, cell / Columns * Height + Height / 2};
    }

    // The pointer over a cell, from a pixel beside its centre: a move to where the pointer
    // already is reaches no window.
    void hover(int cell) {
        for (const QPoint to : {centre(cell) + QPoint(1, 1), centre(cell)}) {
            QTest::mouseMove(editor->windowHandle(),
                             editor->PictureWidget()->mapTo(editor.get(), to));
        }
        QTRY_COMPARE(editor->HoverIndex(), cell);
    }

    // A right click, the label typed over the one the dialog opens with (Delete for an
    // empty one), the size and place chosen, OK.
    void label(int cell, const QString& text, const QString& flags = {}) {
        hover(cell);
        const auto act = ModalAction::on<TInputStringFm>([&](TInputStringFm* d) {
            auto* size = d->findChild<QComboBox*>(QStringLiteral("SizeBox"));
            if (flags.contains(u'l')) {
                kiki::test::chooseItem(size, QStringLiteral(u"大"));
            } else if (flags.contains(u's')) {
                kiki::test::chooseItem(size, QStringLiteral(u"小"));
            } else if (flags.contains(u'n')) {
                kiki::test::chooseItem(size, QStringLiteral(u"標準"));
            }
            auto* centred = d->findChild<QCheckBox*>(QStringLiteral("CentreBox"));
            if (flags.contains(u'c') || flags.contains(u'n')) {
                centred->setChecked(flags.contains(u'c'));
            }
            d->VString()->setFocus();
            d->VString()->selectAll();
            if (text.isEmpty()) {
                QTest::keyClick(d->VString(), Qt::Key_Delete);
            } else {
                kiki::test::typeText(d->VString(), text);
            }
            kiki::test::clickButton(d, "Button1");
        });
        QTest::mouseClick(editor->PictureWidget(), Qt::RightButton, {}, centre(cell));
        QVERIFY(act->ran());
    }

    void save() {
        messages->queueAnswer(MessageBox::Answer::No); // not published
        kiki::test::clickButton(editor.get(), "SaveButton");
        QVERIFY(!editor->IsModified());
    }

    void key(Qt::Key k) {
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        QTest::keyClick(editor->PictureWidget(), k, Qt::ControlModifier);
    }

    // Runs steps on panel A:
    //   L<n>[flags]:<text> labels cell n (flags: l large, s small, c centred, n standard
    //   and from the corner; without flags the size and place the dialog opens with),
    //   s 保存 (not published), r closes the editor and opens the panel again,
    //   u Ctrl+Z, y Ctrl+Y,
    //   D removes the labels file (a panel from before labels were kept),
    //   X another program paints a red square into cell 1 of the bitmap, below its label line,
    //   J writes a labels file that is not ours, G one that is damaged.
    void run(const QStringList& steps) {
        for (const QString& step : steps) {
            if (step.startsWith(u'L')) {
                const qsizetype colon = step.indexOf(u':');
                QString number = step.mid(1, colon - 1);
                QString flags;
                while (!number.isEmpty() && !number.back().isDigit()) {
                    flags += number.back();
                    number.chop(1);
                }
                label(number.toInt(), step.mid(colon + 1), flags);
            } else if (step == u"s") {
                save();
            } else if (step == u"r") {
                close();
                open(QStringLiteral("A"));
            } else if (step == u"u") {
                key(Qt::Key_Z);
            } else if (step == u"y") {
                key(Qt::Key_Y);
            } else if (step == u"D") {
                QVERIFY(QFile::remove(path(sidecarName(QStringLiteral("A")))));
            } else if (step == u"X") {
                QImage picture = kiki::panel::readBmpFile(path(bitmapName(QStringLiteral("A"))));
                QPainter(&picture).fillRect(QRect(100, 35, 20, 10), Qt::red);
                kiki::test::writeWorkFile(bitmapName(QStringLiteral("A")),
                                          kiki::panel::bmpFileBytes(picture));
            } else if (step == u"J") {
                kiki::test::writeWorkFile(sidecarName(QStringLiteral("A")),
                                          R"({"format": "other", "cells": [1, 2]})");
            } else if (step == u"G") {
                QByteArray bytes =
                    kiki::test::readFileBytes(path(sidecarName(QStringLiteral("A"))));
                QVERIFY(!bytes.isEmpty());
                kiki::test::writeWorkFile(sidecarName(QStringLiteral("A")),
                                          bytes.left(bytes.size() / 2));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
            if (QTest::currentTestFailed()) {
                QFAIL(qPrintable(QStringLiteral("at step ") + step));
            }
        }
    }

    // The picture of a fresh panel B on which each of the labels was written once.
    QImage onlyThese(const std::map<int, std::pair<QString, QString>>& labels, bool redSquare) {
        close();
        create(QStringLiteral("B"));
        if (redSquare) {
            QImage picture = gridPicture();
            QPainter(&picture).fillRect(QRect(100, 35, 20, 10), Qt::red);
            kiki::test::writeWorkFile(bitmapName(QStringLiteral("B")),
                                      kiki::panel::bmpFileBytes(picture));
        }
        open(QStringLiteral("B"));
        for (const auto& [cell, flagsAndText] : labels) {
            label(cell, flagsAndText.second, flagsAndText.first);
        }
        QImage picture = editor->Picture();
        close();
        return picture;
    }

private slots:
    void init() { setUpTest(); }
    void cleanup() {
        close();
        tearDownTest();
    }

    void relabel_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("final"); // cell[flags]:text of the labels shown
        QTest::addColumn<bool>("redSquare");    // the square another program painted

        QTest::newRow("shorter over a label of an earlier session")
            << QStringList{"L1:閉じる", "s", "r", "L1:終", "s"} << QStringList{"1:終"} << false;
        QTest::newRow("longer") << QStringList{"L1:終", "s", "r", "L1:テレビ電源", "s"}
                                << QStringList{"1:テレビ電源"} << false;
        QTest::newRow("empty") << QStringList{"L1:閉じる", "L2:幕", "s", "r", "L1:", "s"}
                               << QStringList{"2:幕"} << false;
        QTest::newRow("same") << QStringList{"L1:閉じる", "s", "r", "L1:閉じる", "s"}
                              << QStringList{"1:閉じる"} << false;
        QTest::newRow("a space over a label")
            << QStringList{"L1:Aパネルへ", "s", "r", "L1: ", "s"} << QStringList{"1: "} << false;
        QTest::newRow("three lines, then one")
            << QStringList{"L4:リビングのエアコンを冷房にして照明を消す", "s", "r", "L4:冷房", "s"}
            << QStringList{"4:冷房"} << false;
        QTest::newRow("large and centred, kept for the next text")
            << QStringList{"L1lc:大きな文字", "s", "r", "L1:x", "s"} << QStringList{"1lc:x"}
            << false;
        QTest::newRow("large and centred, then standard")
            << QStringList{"L1lc:大きな文字", "s", "r", "L1n:x", "s"} << QStringList{"1:x"}
            << false;
        QTest::newRow("small, three lines")
            << QStringList{"L1s:リビングのエアコンを冷房にして照明を消す", "s", "r", "L1:終", "s"}
            << QStringList{"1s:終"} << false;
        QTest::newRow("over two sessions")
            << QStringList{"L1:テレビ電源", "s", "r", "L1:テスト", "s", "r", "L1:終", "s"}
            << QStringList{"1:終"} << false;
        QTest::newRow("undo across a save")
            << QStringList{"L1:閉じる", "s", "L1:終", "u", "s", "r", "L1:開く", "u", "s"}
            << QStringList{"1:閉じる"} << false;
        QTest::newRow("undo and redo across a save, reopened")
            << QStringList{"L1:閉じる", "s", "L1:終", "s", "u", "y", "s", "r", "L1:テ", "s"}
            << QStringList{"1:テ"} << false;
        QTest::newRow("no labels file")
            << QStringList{"L1:閉じる", "L2:テレビ電源", "s", "D", "r", "L1:終", "s"}
            << QStringList{"1:終", "2:テレビ電源"} << false;
        QTest::newRow("no labels file, empty label, then one")
            << QStringList{"L1:閉じる", "s", "D", "r", "L1:", "s", "r", "L1:ab", "s"}
            << QStringList{"1:ab"} << false;
        QTest::newRow("no labels file, undone, then relabelled")
            << QStringList{"L1:閉じる", "s", "D", "r", "L1:終", "u", "L1:開", "s"}
            << QStringList{"1:開"} << false;
        QTest::newRow("a labels file not ours")
            << QStringList{"L1:閉じる", "s", "J", "r", "L1:終", "s"} << QStringList{"1:終"}
            << false;
        QTest::newRow("a damaged labels file")
            << QStringList{"L1:閉じる", "s", "G", "r", "L1:終", "s"} << QStringList{"1:終"}
            << false;
        QTest::newRow("bitmap changed by another program")
            << QStringList{"L1:閉じる", "L2:幕", "s", "X", "r", "L1:終", "s", "r", "L1:開", "s"}
            << QStringList{"1:開", "2:幕"} << true;
    }

    // Whatever the history, the saved bitmap is the picture with only the final labels
    // written once on it.
    void relabel() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, final);
        QFETCH(bool, redSquare);

        create(QStringLiteral("A"));
        open(QStringLiteral("A"));
        run(steps);
        close();
        const QImage saved = kiki::panel::readBmpFile(path(bitmapName(QStringLiteral("A"))));
        std::map<int, std::pair<QString, QString>> labels; // cell: flags, text
        for (const QString& entry : final) {
            QString cell = entry.section(u':', 0, 0);
            QString flags;
            while (!cell.back().isDigit()) {
                flags += cell.back();
                cell.chop(1);
            }
            labels[cell.toInt()] = {flags, entry.section(u':', 1)};
        }
        const QImage expected = onlyThese(labels, redSquare);
        QVERIFY(!saved.isNull());
        QVERIFY2(
            saved.convertToFormat(QImage::Format_RGB32) == expected,
            qPrintable(firstDifference(saved.convertToFormat(QImage::Format_RGB32), expected)));
    }

    // The string input opens with the label as the panel was saved, selected, with its size
    // and place; a panel without its labels file offers an empty one.
    void inputOpensWithTheLabel_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("centred");

        QTest::newRow("saved and reopened")
            << QStringList{"L1:閉じる", "s", "r"} << QStringLiteral(u"閉じる")
            << QStringLiteral(u"標準") << false;
        QTest::newRow("large and centred")
            << QStringList{"L1lc:幕", "s", "r"} << QStringLiteral(u"幕") << QStringLiteral(u"大")
            << true;
        QTest::newRow("small, undone to standard")
            << QStringList{"L1:幕", "L1s:幕", "u"} << QStringLiteral(u"幕")
            << QStringLiteral(u"標準") << false;
        QTest::newRow("no labels file") << QStringList{"L1:閉じる", "s", "D", "r"} << QString()
                                        << QStringLiteral(u"標準") << false;
        QTest::newRow("bitmap changed by another program")
            << QStringList{"L1:閉じる", "s", "X", "r"} << QString() << QStringLiteral(u"標準")
            << false;
    }

    void inputOpensWithTheLabel() {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(QString, size);
        QFETCH(bool, centred);

        create(QStringLiteral("A"));
        open(QStringLiteral("A"));
        run(steps);
        hover(1);
        QString shown;
        QString selected;
        QString shownSize;
        bool shownCentred = false;
        const auto act = ModalAction::on<TInputStringFm>([&](TInputStringFm* d) {
            shown = d->VString()->text();
            selected = d->VString()->selectedText();
            shownSize = d->findChild<QComboBox*>(QStringLiteral("SizeBox"))->currentText();
            shownCentred = d->findChild<QCheckBox*>(QStringLiteral("CentreBox"))->isChecked();
            kiki::test::clickButton(d, "Button2");
        });
        QTest::mouseClick(editor->PictureWidget(), Qt::RightButton, {}, centre(1));
        QVERIFY(act->ran());
        QCOMPARE(shown, text);
        QCOMPARE(selected, text);
        QCOMPARE(shownSize, size);
        QCOMPARE(shownCentred, centred);
    }

    // Long labels on an 80 x 60 cell: the lines as they should wrap, drawn here from the
    // editor's font, black on white from the corner + 2, one line under the other.
    void wrapAndCut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");

        QTest::newRow("three lines of Japanese")
            << QStringLiteral(u"居間の照明を全部消して寝室の照明を点ける") << false;
        QTest::newRow("words") << QStringLiteral("Light one Light two Light three") << false;
        QTest::newRow("cut") << QStringLiteral(u"リビングのエアコンを冷房にして窓を閉めて照明を"
                                               u"全部消してから寝室の照明を点けてテレビを消す")
                             << true;
    }

    void wrapAndCut() {
        QFETCH(QString, text);
        QFETCH(bool, cut);

        create(QStringLiteral("A"));
        open(QStringLiteral("A"));
        const QFont font = editor->font();
        label(4, text);
        save();
        close();
        const QImage saved = kiki::panel::readBmpFile(path(bitmapName(QStringLiteral("A"))))
                                 .convertToFormat(QImage::Format_RGB32);

        // Cell 4 is at 80,60; lines from 82,62, each as wide as its text, 77 pixels at most.
        QImage expected = gridPicture();
        const QFontMetrics metrics(font, &expected);
        const int room = Width - 3;
        const int fit = (Height - 3) / metrics.height();
        const bool words = text.contains(u' ');
        QStringList lines;
        QString rest = text;
        while (!rest.isEmpty()) {
            int take = 1;
            while (take < rest.size() && metrics.horizontalAdvance(rest.left(take + 1)) <= room) {
                ++take;
            }
            if (words && take < rest.size()) {
                const qsizetype space = rest.left(take + 1).lastIndexOf(u' ');
                take = space > 0 ? static_cast<int>(space) + 1 : take;
            }
            lines << rest.left(take).trimmed();
            rest = rest.mid(take);
        }
        QCOMPARE(lines.size() > fit, cut);
        if (!cut) {
            QCOMPARE(lines.size(), 3);
        } else {
            QString last = lines[fit - 1] + lines[fit];
            while (metrics.horizontalAdvance(last + QStringLiteral(u"…")) > room) {
                last.chop(1);
            }
            lines = lines.mid(0, fit);
            lines.back() = last + QStringLiteral(u"…");
        }
        {
            QPainter painter(&expected);
            painter.setClipRect(QRect(81, 61, 78, 58));
            painter.setFont(font);
            painter.setPen(Qt::black);
            for (int i = 0; i < lines.size(); ++i) {
                const QRect box(82, 62 + i * metrics.height(), metrics.horizontalAdvance(lines[i]),
                                metrics.height());
                painter.fillRect(box, Qt::white);
                painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
            }
        }
        QVERIFY2(saved == expected, qPrintable(firstDifference(saved, expected)));
    }

    // Before OK the dialog says whether the text will fit the cell, as the picture will cut it.
    void inputSaysWhatWillNotFit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("fits");

        QTest::newRow("short") << QStringLiteral(u"電源") << QString() << true;
        QTest::newRow("three lines")
            << QStringLiteral(u"居間の照明を全部消して寝室の照明を点ける") << QString() << true;
        QTest::newRow("three lines, large")
            << QStringLiteral(u"居間の照明を全部消して寝室の照明を点ける") << QStringLiteral("l")
            << false;
        QTest::newRow("too long") << QString(60, QChar(u'照')) << QString() << false;
    }

    void inputSaysWhatWillNotFit() {
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QFETCH(bool, fits);

        create(QStringLiteral("A"));
        open(QStringLiteral("A"));
        hover(4);
        QString note;
        const auto act = ModalAction::on<TInputStringFm>([&](TInputStringFm* d) {
            if (flags.contains(u'l')) {
                kiki::test::chooseItem(d->findChild<QComboBox*>(QStringLiteral("SizeBox")),
                                       QStringLiteral(u"大"));
            }
            kiki::test::typeText(d->VString(), text);
            note = d->findChild<QLabel*>(QStringLiteral("FitNote"))->text();
            kiki::test::clickButton(d, "Button1");
        });
        QTest::mouseClick(editor->PictureWidget(), Qt::RightButton, {}, centre(4));
        QVERIFY(act->ran());
        QCOMPARE(note.isEmpty(), fits);
    }

    // The tooltip and a screen reader's description say the label's text.
    void descriptionSaysTheLabel() {
        create(QStringLiteral("A"));
        open(QStringLiteral("A"));
        label(1, QStringLiteral(u"テレビ電源"));
        save();
        close();
        open(QStringLiteral("A"));
        hover(1);
        auto* picture = editor->PictureWidget();
        QVERIFY(picture->CellDescription().contains(QStringLiteral(u"テレビ電源")));
        hover(2);
        QVERIFY(!picture->CellDescription().contains(QStringLiteral(u"テレビ電源")));
    }
};

KIKI_GUI_TEST_MAIN(PanelLabelsTest)
#include "PanelLabelsTest.moc"
