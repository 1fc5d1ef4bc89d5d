// The memory a day of labelling keeps for undo on the largest panel: 200 labels on a
// 2400 x 2400 picture (24 x 24 cells of 100 x 100), the most steps the editor keeps. Each
// step holds only the pixels its label changed; each labelled cell keeps its pixels from
// before its first label where labels have been. Reported as counters: the bytes the steps
// and the labels hold, and the growth of the process's resident memory over the 200 labels.
// The time is that of one label written through the undo stack. The whole picture, 22 MB,
// is the yardstick: one copy of it per step would be 4.6 GB. Run one case a process for its
// resident growth:
//   bench_undo_memory --benchmark_filter=BM_TwoHundredLabels/2
#include "PanelLabels.h"
#include "PanelUndo.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QUndoStack>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Cells = 24;
constexpr int Pitch = 100;
constexpr int Labels = kiki::editor::MaxUndoSteps;

// Resident memory in bytes, from /proc.
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 : 0;
}

QImage gridPicture() {
    QImage picture(Cells * Pitch, Cells * Pitch, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    for (int i = 0; i < Cells; ++i) {
        for (int j = 0; j < Cells; ++j) {
            painter.drawRect(i * Pitch, j * Pitch, Pitch - 1, Pitch - 1);
        }
    }
    return picture;
}

// Labels on cells in turn: arg 0 on 200 cells, one each; arg 1 all on one cell; arg 2 a
// text as wide as the cell on 200 cells.
void BM_TwoHundredLabels(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const QFont font(QStringLiteral("VL Gothic"), 11);
    double held = 0;
    double labelBytes = 0;
    double resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto picture = std::make_unique<QImage>(gridPicture());
        auto labels = std::make_unique<kiki::editor::PanelLabels>(*picture);
        auto stack = std::make_unique<QUndoStack>();
        stack->setUndoLimit(kiki::editor::MaxUndoSteps);
        const double start = residentBytes();
        state.ResumeTiming();
        for (int i = 0; i < Labels; ++i) {
            const int cell = kind == 1 ? 0 : i;
            const QRect rect(cell % Cells * Pitch, cell / Cells * Pitch, Pitch, Pitch);
            const QString text = kind == 2   ? QStringLiteral(u"照明をすべて消す%1").arg(i)
                                 : kind == 1 ? QStringLiteral(u"電源%1").arg(i)
                                             : QStringLiteral(u"電源");
            stack->push(
                new kiki::editor::LabelChange(*picture, *labels, cell, rect, {text, {}}, font));
        }
        state.PauseTiming();
        // The first run of a process shows the growth; later ones reuse the freed memory.
        resident = std::max(resident, residentBytes() - start);
        held = 0;
        for (int i = 0; i < stack->count(); ++i) {
            held += static_cast<double>(
                static_cast<const kiki::editor::LabelChange*>(stack->command(i))->HeldBytes());
        }
        labelBytes = static_cast<double>(labels->HeldBytes());
        stack.reset();
        labels.reset();
        picture.reset();
        state.ResumeTiming();
    }
    state.counters["steps_bytes"] = held;
    state.counters["labels_bytes"] = labelBytes;
    state.counters["rss_growth_bytes"] = resident;
    state.counters["label_time"] = benchmark::Counter(
        Labels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoHundredLabels)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
