// site export of 100 panels of 8 x 6 cells (80 x 60 pixels each, a grid and a label in every
// cell): time, peak memory, and the page's size against the sum of the panels' pictures
// saved as PNG files.
#include "BmpFile.h"
#include "PanelTexts.h"
#include "SiteExport.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace kiki;

namespace {

// The directory the export reads, kept with the combined PNG size of its pictures. The directory
// and its contents are removed when this object is destroyed, so it has to outlive each export.
struct Site {
    QTemporaryDir dir;
    qint64 pngBytes = 0;
};

// Built once, on the first call. That call must come after main has created the QGuiApplication,
// because drawing text needs its fonts.
Site& site() {
    static Site s = [] {
        Site made;
        const QString ids = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs"
                                           "tuvwxyzあいうえおかきくけこさしすせそ"
                                           "たちつてとなにぬねのはひふへほまみむめもやゆよらりるれ"
                                           "ろわをんアイウエオカキクケコサシ");
        // Each panel takes one character of ids as its identifier, so ids needs at least 100
        // distinct ones.
        for (int p = 0; p < 100; ++p) {
            const QString id = ids.mid(p, 1);
            QImage picture(640, 360, QImage::Format_RGB32);
            picture.fill(qRgb(200, 220, 240));
            QPainter painter(&picture);
            painter.setPen(Qt::black);
            for (int c = 0; c < 48; ++c) {
                const QRect cell((c % 8) * 80, (c / 8) * 60, 80, 60);
                // A one-pixel outline reaches one pixel past the rectangle's width and height;
                // shrinking by one keeps it inside its own cell.
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
                painter.drawText(cell, Qt::AlignCenter, QStringLiteral(u"照明%1").arg(c));
            }
            painter.end();
            const QString bitmap = QStringLiteral("room%1.bmp").arg(p);
            QFile b(made.dir.filePath(bitmap));
            b.open(QIODevice::WriteOnly);
            b.write(panel::bmpFileBytes(picture));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // Encoded in memory only, so the PNG is counted but never lands in the exported
            // directory.
            picture.save(&buffer, "PNG");
            made.pngBytes += png.size();
            std::string table = bitmap.toStdString() + "\r\n80,60,8,6\r\n";
            for (int r = 0; r < 6; ++r) {
                for (int c = 0; c < 8; ++c) {
                    const int i = r * 8 + c;
                    // The order of the tests matters: cell 10 is even but becomes a G cell, since
                    // 10 % 5 is 0. The G cells name the next panel, and panel 99 wraps round to
                    // panel 0.
                    table += i % 5 == 0   ? "G" + ids.mid((p + 1) % 100, 1).toStdString() + "  "
                             : i == 47    ? std::string("Q   ")
                             : i % 2 == 0 ? std::string("X1& ")
                                          : std::string("    ");
                }
                table += "\r\n";
            }
            table += "\r\n" + panel::buffaloTag() + "\r\n<END>\r\n";
            QFile t(made.dir.filePath(QStringLiteral(u"機器操作") + id + QStringLiteral(".tbl")));
            t.open(QIODevice::WriteOnly);
            t.write(table.data(), static_cast<qint64>(table.size()));
        }
        return made;
    }();
    return s;
}

void BM_SiteExport100Panels(benchmark::State& state) {
    // Fetched before the loop, so drawing and writing the panels is not timed.
    Site& s = site();
    qint64 htmlBytes = 0;
    for (auto _ : state) {
        const auto html = panel::siteHtml(s.dir.path());
        if (!html) {
            state.SkipWithError("export failed");
            break;
        }
        htmlBytes = html->size();
    }
    rusage usage{};
    // ru_maxrss is in KiB on Linux and covers the whole process so far, including the building of
    // the site.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["html_MiB"] = static_cast<double>(htmlBytes) / (1024 * 1024);
    state.counters["png_sum_MiB"] = static_cast<double>(s.pngBytes) / (1024 * 1024);
    state.counters["html_per_png"] =
        static_cast<double>(htmlBytes) / static_cast<double>(s.pngBytes);
    state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_SiteExport100Panels)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
