// Reading and writing the largest panel the format holds (24 columns, 40 rows, nine long
// codes in every learned-remote cell, 62 external programs), beside a plain copy of the
// same file for scale.
#include "AtomicWrite.h"
#include "CPanelTable.h"
#include "MessageBox.h"
#include "PanelTexts.h"
#include "TableText.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>

using namespace kiki;

namespace {

const std::filesystem::path MaximalPanel =
    std::filesystem::path(KIKI_TEST_DATA) / "golden" / "maximal.expected.tbl";

void BM_ReadMaximalPanel(benchmark::State& state) {
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    for (auto _ : state) {
        panel::CPanelTable table;
        const QString result = table.ReadTable(MaximalPanel);
        benchmark::DoNotOptimize(result);
        if (!result.isEmpty()) {
            state.SkipWithError("read failed");
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(MaximalPanel)));
}
BENCHMARK(BM_ReadMaximalPanel)->Unit(benchmark::kMicrosecond);

// The canonical text alone, in memory.
void BM_TableTextMaximalPanel(benchmark::State& state) {
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    panel::CPanelTable table;
    table.ReadTable(MaximalPanel);
    for (auto _ : state) {
        std::vector<panel::CellCode> codes;
        auto text = table.TableText(&codes);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TableTextMaximalPanel)->Unit(benchmark::kMicrosecond);

// The most cells a table may declare (100 x 100), most of them holding no text: a relay in
// every other cell, a panel switch in every tenth, one external program and otherwise empty.
std::string largestGridTable() {
    std::string text = "grid.bmp\r\n10,10,100,100\r\n";
    for (int r = 0; r < 100; ++r) {
        for (int c = 0; c < 100; ++c) {
            text += r == 0 && c == 0 ? "R0  " : c % 10 == 0 ? "GB  " : c % 2 == 0 ? "X01 " : "    ";
        }
        text += "\r\n";
    }
    return text + "\r\n" + panel::buffaloTag() + "\r\n<END>\r\n\r\n" + panel::externalTag() +
           "\r\n0=prog.exe\r\n<END>\r\n";
}

void BM_ReadLargestGrid(benchmark::State& state) {
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    const std::string text = largestGridTable();
    for (auto _ : state) {
        panel::CPanelTable table;
        const QString result = table.ReadTableData("grid.tbl", text);
        benchmark::DoNotOptimize(result);
        if (!result.isEmpty() || table.Buttons.size() != 10000) {
            state.SkipWithError("read failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadLargestGrid)->Unit(benchmark::kMicrosecond);

void BM_TableTextLargestGrid(benchmark::State& state) {
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    panel::CPanelTable table;
    table.ReadTableData("grid.tbl", largestGridTable());
    for (auto _ : state) {
        auto text = table.TableText();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TableTextLargestGrid)->Unit(benchmark::kMicrosecond);

// table diff of two largest grids: both read, then compared cell by cell with their
// pictures (1000 x 1000 pixels, one cell's pixels changed), against reading both alone.
std::string changedLargestGrid() {
    std::string text = largestGridTable();
    // Every hundredth relay becomes another relay.
    for (size_t at = text.find("X01 "), n = 0; at != std::string::npos;
         at = text.find("X01 ", at + 4)) {
        if (n++ % 100 == 0) {
            text[at + 1] = '2';
        }
    }
    return text;
}

void BM_ReadBothLargestGrids(benchmark::State& state) {
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    const std::string a = largestGridTable();
    const std::string b = changedLargestGrid();
    for (auto _ : state) {
        panel::CPanelTable ta;
        panel::CPanelTable tb;
        benchmark::DoNotOptimize(ta.ReadTableData("a.tbl", a));
        benchmark::DoNotOptimize(tb.ReadTableData("b.tbl", b));
    }
}
BENCHMARK(BM_ReadBothLargestGrids)->Unit(benchmark::kMicrosecond);

void BM_DiffLargestGrids(benchmark::State& state) {
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    const std::string a = largestGridTable();
    const std::string b = changedLargestGrid();
    QImage pa(1000, 1000, QImage::Format_RGB32);
    pa.fill(Qt::white);
    QImage pb = pa.copy();
    pb.setPixel(505, 505, qRgb(0, 0, 0));
    size_t changes = 0;
    for (auto _ : state) {
        panel::CPanelTable ta;
        panel::CPanelTable tb;
        ta.ReadTableData("a.tbl", a);
        tb.ReadTableData("b.tbl", b);
        const panel::TableDiff d = panel::diffTables(ta, tb, pa, pb);
        changes = d.cells.size();
        benchmark::DoNotOptimize(d);
    }
    state.counters["cells_changed"] = static_cast<double>(changes);
}
BENCHMARK(BM_DiffLargestGrids)->Unit(benchmark::kMicrosecond);

// The table file part of WriteTable: text, then the file replaced atomically.
void BM_WriteMaximalPanel(benchmark::State& state) {
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    QTemporaryDir dir;
    panel::CPanelTable table;
    table.ReadTable(MaximalPanel);
    const QString target = dir.filePath(QStringLiteral("out.tbl"));
    for (auto _ : state) {
        const auto text = table.TableText();
        if (!panel::writeFileAtomically(target, *text)) {
            state.SkipWithError("write failed");
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(MaximalPanel)));
}
BENCHMARK(BM_WriteMaximalPanel)->Unit(benchmark::kMicrosecond);

// For scale: a plain copy of the same file, overwriting in place.
void BM_PlainCopyMaximalPanel(benchmark::State& state) {
    QTemporaryDir dir;
    const auto target = std::filesystem::path(dir.path().toStdString()) / "copy.tbl";
    for (auto _ : state) {
        std::filesystem::copy_file(MaximalPanel, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(MaximalPanel)));
}
BENCHMARK(BM_PlainCopyMaximalPanel)->Unit(benchmark::kMicrosecond);

// The same copy replacing the target atomically, as publishing does.
void BM_AtomicCopyMaximalPanel(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = QString::fromStdString(MaximalPanel.string());
    const QString target = dir.filePath(QStringLiteral("copy.tbl"));
    for (auto _ : state) {
        if (!panel::copyFileAtomically(source, target)) {
            state.SkipWithError("copy failed");
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(MaximalPanel)));
}
BENCHMARK(BM_AtomicCopyMaximalPanel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
