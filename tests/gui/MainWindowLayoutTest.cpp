// The main window's size: its first arrangement, every control inside it at any size, the
// previews scaled into the room they get, and the size and place kept from one run to the next.
#include "GuiTestSupport.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OptionModule.h"
#include "PanelTestSupport.h"
#include "PicturePreview.h"
#include "TableFixture.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QtTest>

using kiki::app::PicturePreview;

namespace {

// Whether a widget lies wholly inside the visible part of the widget above it, and so on up
// to the window: nothing of it cut off.
bool wholly(const QWidget* widget, QString* why) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QRect inParent = w->geometry();
        if (!w->parentWidget()->rect().contains(inParent)) {
            *why = QStringLiteral("%1 at %2,%3 %4x%5 outside %6 (%7x%8)")
                       .arg(w->objectName())
                       .arg(inParent.x())
                       .arg(inParent.y())
                       .arg(inParent.width())
                       .arg(inParent.height())
                       .arg(w->parentWidget()->objectName())
                       .arg(w->parentWidget()->width())
                       .arg(w->parentWidget()->height());
            return false;
        }
    }
    return true;
}

// The picture's shape kept: the shown width is the real one scaled by the shown height, to
// the pixel that whole numbers allow.
bool aspectKept(QSize shown, QSize real) {
    const qint64 cross =
        qint64(shown.width()) * real.height() - qint64(shown.height()) * real.width();
    return std::abs(cross) < std::max(real.width(), real.height());
}

} // namespace

class MainWindowLayoutTest : public kiki::test::PanelWindowTest {
    Q_OBJECT

    template <typename T = QWidget> T* child(const char* name) const {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w) {
            qFatal("no child %s", name);
        }
        return w;
    }
    QTabWidget* tabs() const { return child<QTabWidget>("PageControl1"); }

    // Every control the user works with on the shown tab and below the tabs is whole.
    void checkEveryControlInside(const char* where) {
        const QList<QWidget*> controls = form->findChildren<QWidget*>();
        int checked = 0;
        for (QWidget* w : controls) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QListWidget*>(w) ||
                                 qobject_cast<PicturePreview*>(w) || qobject_cast<QGroupBox*>(w);
            if (!control || !w->isVisibleTo(form.get()) || w->objectName().isEmpty() ||
                w->objectName().startsWith(QLatin1String("qt_"))) {
                continue;
            }
            QString why;
            QVERIFY2(wholly(w, &why), qPrintable(QStringLiteral("%1: ").arg(where) + why));
            ++checked;
        }
        QVERIFY(checked > 5); // the walk found the window's controls at all
    }

    // A size asked for, as a user drags the window's corner: never below the smallest size.
    void resizeTo(QSize wanted) {
        form->resize(wanted.expandedTo(form->minimumSize()));
        QTRY_COMPARE(form->size(), wanted.expandedTo(form->minimumSize()));
        QCoreApplication::processEvents();
    }

    void checkPreview(PicturePreview* preview, QSize real, const char* where) {
        QCOMPARE(preview->picture().size(), real);
        const QRect shown = preview->pictureRect();
        QVERIFY2(!shown.isEmpty(), where);
        QVERIFY2(preview->rect().contains(shown), where);
        QVERIFY2(shown.width() <= real.width() && shown.height() <= real.height(), where);
        QVERIFY2(aspectKept(shown.size(), real), where);
        // As large as the room allows: one side fills it, or the picture is at its own size.
        const QRect below = preview->findChild<QWidget*>(QStringLiteral("PreviewText"))->geometry();
        QVERIFY2(shown.size() == real || shown.width() == preview->width() ||
                     shown.bottom() + 1 + 4 + preview->fontMetrics().height() >= preview->height(),
                 where);
        // Its real size beside it, on the preview and not over the picture.
        QCOMPARE(preview->text(), QStringLiteral(u"%1 × %2").arg(real.width()).arg(real.height()));
        QVERIFY2(below.top() > shown.bottom() && preview->rect().contains(below.topLeft()), where);
    }

private slots:
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // The first start: the size and places the window was drawn in.
    void firstArrangement() {
        startUp();
        QCOMPARE(form->size(), QSize(598, 467));
        QCOMPARE(form->pos(), QPoint(0, 0));
        const std::pair<const char*, QRect> places[] = {
            {"CancelButton", QRect(376, 368, 129, 25)},
            {"PageControl1", QRect(32, 8, 558, 337)},
            {"OptionGroup", QRect(36, 351, 261, 78)},
            {"Button1", QRect(47, 434, 161, 25)},
        };
        for (const auto& [name, place] : places) {
            QWidget* w = child(name);
            QCOMPARE(QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()), place);
        }
    }

    void sizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as drawn") << QSize(598, 467);
        QTest::newRow("large") << QSize(790, 590);
        QTest::newRow("smaller than the smallest") << QSize(200, 150);
    }

    // At any size every control is whole, the tabs take the room the window gives, and both
    // previews show the whole picture scaled down (never up), its shape kept, its real size
    // under it.
    void sizes() {
        QFETCH(QSize, size);
        kiki::test::writeWorkFile(QStringLiteral(u"機器操作W.tbl"),
                                  kiki::test::tableNaming("wide.bmp"));
        kiki::test::writeWorkFile(QStringLiteral("wide.bmp"), kiki::test::gridBmp(15, 5, 40, 40));
        startUp(true);
        resizeTo(size);
        const QSize now = form->size();
        // The tabs grow and shrink with the window; the controls under them keep their size.
        QCOMPARE(tabs()->size(), QSize(now.width() - 40, now.height() - 130));

        kiki::test::selectListedPanel(*form, QStringLiteral(u"機器操作W.tbl"));
        checkEveryControlInside("既存ファイル");
        auto* preview = child<PicturePreview>("Preview");
        checkPreview(preview, QSize(600, 200), "既存ファイル");
        QCOMPARE(preview->pictureRect().size() == QSize(600, 200), preview->width() >= 600);

        // The grid of a new panel as 作成 asks about it (answered No: it stays shown).
        messages->queueAnswer(kiki::MessageBox::Answer::No);
        kiki::test::createPanelThroughTab(*form, {QStringLiteral("N"), QString(),
                                                  QStringLiteral("20"), QStringLiteral("6"),
                                                  QStringLiteral("40"), QStringLiteral("40")});
        QCOMPARE(messages->texts().back(), QStringLiteral(u"これで作成しても良いですか?"));
        checkEveryControlInside("新規作成");
        checkPreview(child<PicturePreview>("Image"), QSize(800, 240), "新規作成");
    }

    void storedPlace_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("maximized");
        // "x,y,w,h" of the client area; "first" as at a first start; "screen" anywhere on it
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << QString() << "first";
        QTest::newRow("on the screen") << "40,30,700,520"
                                       << "0"
                                       << "40,30,700,520";
        QTest::newRow("off the screen") << "5000,4000,700,520"
                                        << "0"
                                        << "screen";
        QTest::newRow("left of the screen") << "-900,30,700,520"
                                            << "0"
                                            << "screen";
        QTest::newRow("larger than the screen") << "0,0,9000,9000"
                                                << "0"
                                                << "screen";
        QTest::newRow("smaller than the smallest") << "10,10,50,40"
                                                   << "0"
                                                   << "smallest";
        QTest::newRow("not four numbers") << "10,10,x,400"
                                          << "0"
                                          << "first";
        QTest::newRow("no size") << "10,10,0,400"
                                 << "0"
                                 << "first";
        QTest::newRow("maximized") << "40,30,700,520"
                                   << "1"
                                   << "maximized";
    }

    // The size and place of the last run come back, kept on the screen; the ones the window
    // is closed in are stored as text.
    void storedPlace() {
        QFETCH(QString, stored);
        QFETCH(QString, maximized);
        QFETCH(QString, expected);
        if (!stored.isNull()) {
            QSettings s(home.settingsFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Window/MainGeometry"), stored);
            s.setValue(QStringLiteral("Window/MainMaximized"), maximized);
        }
        startUp();
        const QRect available = form->screen()->availableGeometry();
        if (expected == QLatin1String("screen")) {
            QVERIFY(available.contains(form->frameGeometry()));
        } else if (expected == QLatin1String("smallest")) {
            QCOMPARE(form->size(), form->minimumSize());
            QVERIFY(available.contains(form->frameGeometry()));
        } else if (expected == QLatin1String("first")) {
            QCOMPARE(form->pos(), QPoint(0, 0));
            QCOMPARE(form->size(), QSize(598, 467));
        } else if (expected == QLatin1String("maximized")) {
            QTRY_VERIFY(form->isMaximized());
        } else {
            const QStringList n = expected.split(u',');
            QCOMPARE(form->geometry(),
                     QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()));
        }

        if (!form->isMaximized()) {
            form->setGeometry(60, 50, 640, 480);
        }
        QVERIFY(form->close());
        QSettings s(home.settingsFile(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("Window/MainMaximized")).toString(),
                 expected == QLatin1String("maximized") ? QStringLiteral("1")
                                                        : QStringLiteral("0"));
        if (expected != QLatin1String("maximized")) {
            QCOMPARE(s.value(QStringLiteral("Window/MainGeometry")).toString(),
                     QStringLiteral("60,50,640,480"));
        } else {
            // The size it goes back to when no longer maximized.
            QCOMPARE(s.value(QStringLiteral("Window/MainGeometry")).toString(),
                     QStringLiteral("40,30,700,520"));
        }
    }
};

KIKI_GUI_TEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
