// One hover move across a cell boundary on a 2400 x 2400 panel (24 x 24 cells of 100 x 100):
// the time from the pointer event until the window has repainted, and the area repainted.
// A full repaint of the picture is measured beside it for scale.
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Folders.h"
#include "GridPicture.h"
#include "MessageBox.h"
#include "PanelEditForm.h"
#include "PanelEditFormPicture.h"
#include "PanelTexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Cells = 24;
constexpr int Pitch = 100;

class PaintCounter : public QObject {
public:
    int paints = 0;
    qint64 area = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                area += qint64{r.width()} * r.height();
            }
        }
        return false;
    }
};

struct Panel {
    QTemporaryDir dir;
    kiki::panel::CPanelTable table;
    std::unique_ptr<TPanelEditFm> editor;

    bool open() {
        const QString work = dir.filePath(QStringLiteral("panel"));
        QDir().mkpath(work);
        QFile bmp(QDir(work).filePath(QStringLiteral("big.bmp")));
        if (!bmp.open(QIODevice::WriteOnly)) {
            return false;
        }
        bmp.write(kiki::panel::bmpFileBytes(kiki::panel::gridPicture(Cells, Cells, Pitch, Pitch)));
        bmp.close();
        QByteArray text = "big.bmp\r\n100,100,24,24\r\n";
        for (int r = 0; r < Cells; ++r) {
            text += QByteArray(Cells * 4, ' ') + "\r\n";
        }
        text += "\r\n" + QByteArray::fromStdString(kiki::panel::buffaloTag()) + "\r\n<END>\r\n";
        QFile tbl(QDir(work).filePath(QStringLiteral("panel.tbl")));
        if (!tbl.open(QIODevice::WriteOnly)) {
            return false;
        }
        tbl.write(text);
        tbl.close();
        if (!table.ReadTable(kiki::folders::toPath(tbl.fileName())).isEmpty() ||
            !table.CheckBitmap().isEmpty()) {
            return false;
        }
        editor = std::make_unique<TPanelEditFm>(nullptr);
        if (!editor->Bind(table)) {
            return false;
        }
        editor->show();
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
        }
        return true;
    }
};

// The panel open in the editor, or the benchmark marked as failed.
std::unique_ptr<Panel> openPanel(benchmark::State& state) {
    auto panel = std::make_unique<Panel>();
    if (!panel->open()) {
        state.SkipWithError("panel not opened");
        return nullptr;
    }
    return panel;
}

void waitForPaint(const PaintCounter& counter, int before) {
    while (counter.paints == before) {
        QApplication::processEvents(QEventLoop::AllEvents);
    }
}

void move(QWidget* w, QPoint to) {
    QMouseEvent event(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Back and forth across the boundary between cells (0,0) and (1,0), each move painted.
void BM_HoverAcrossBoundary(benchmark::State& state) {
    kiki::ScriptedMessageBox boxes;
    const auto panel = openPanel(state);
    if (!panel) {
        return;
    }
    // The picture is a widget of its own: it takes the pointer and paints the frame.
    QWidget* picture = panel->editor->PictureWidget();
    PaintCounter counter;
    picture->installEventFilter(&counter);
    const QPoint sides[] = {{Pitch - 5, 50}, {Pitch + 5, 50}};
    int side = 1; // cell (0,0) is framed from the start: the first move is into (1,0)
    qint64 moves = 0;
    counter.area = 0;
    for (auto _ : state) {
        const int before = counter.paints;
        move(picture, sides[side]);
        side ^= 1;
        waitForPaint(counter, before);
        ++moves;
    }
    state.counters["pixels_repainted_per_move"] =
        benchmark::Counter(double(counter.area) / double(moves));
    state.counters["picture_pixels"] = benchmark::Counter(double(Cells * Pitch) * Cells * Pitch);
}
BENCHMARK(BM_HoverAcrossBoundary)->Unit(benchmark::kMicrosecond);

// The pointer event alone, up to the repaint being requested.
void BM_HoverEventOnly(benchmark::State& state) {
    kiki::ScriptedMessageBox boxes;
    const auto panel = openPanel(state);
    if (!panel) {
        return;
    }
    QWidget* picture = panel->editor->PictureWidget();
    const QPoint sides[] = {{Pitch - 5, 50}, {Pitch + 5, 50}};
    int side = 1;
    for (auto _ : state) {
        move(picture, sides[side]);
        side ^= 1;
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HoverEventOnly)->Unit(benchmark::kMicrosecond);

// For scale: repainting the whole picture once.
void BM_FullRepaint(benchmark::State& state) {
    kiki::ScriptedMessageBox boxes;
    const auto panel = openPanel(state);
    if (!panel) {
        return;
    }
    QWidget* picture = panel->editor->PictureWidget();
    PaintCounter counter;
    picture->installEventFilter(&counter);
    for (auto _ : state) {
        const int before = counter.paints;
        picture->update();
        waitForPaint(counter, before);
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
