// Peak memory of kikipanel-cli's table commands on the largest table files read (8 MiB),
// filled in the ways that cost the most: a huge bitmap name, thousands of carried lines, a
// memo of control bytes (six bytes each in JSON), of undecodable bytes, of kanji, and an
// external command copied into every row. The goal: every command under 64 MiB.
//   bench_table_memory [--benchmark_filter=...]
#include "CPanelTable.h"
#include "Cp932.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using kiki::panel::MaxTableFileBytes;

const size_t Max = static_cast<size_t>(MaxTableFileBytes);

std::string sj(const char* utf8) {
    return kiki::cp932::fromUtf8(utf8);
}

std::string buffalo() {
    return sj("<バッファローリモコンデータ>");
}

// A learned-remote cell whose memo fills the file with `fill`.
std::string memoOf(const std::string& fill) {
    const std::string pre = "p.bmp\r\n10,10,1,1\r\n00  \r\n" + buffalo() + "\r\n    00='";
    const std::string post = "\r\n    00=" + std::string(480, 'A') + "\r\n<END>\r\n";
    std::string memo;
    while (memo.size() + fill.size() <= Max - pre.size() - post.size()) {
        memo += fill;
    }
    return pre + memo + post;
}

std::string fileOf(int kind) {
    switch (kind) {
    case 0: { // a bitmap name of megabytes
        std::string name;
        while (name.size() < Max - 200) {
            name += sj("表");
        }
        return name + ".bmp\r\n10,10,1,1\r\n    \r\n" + buffalo() + "\r\n<END>\r\n";
    }
    case 1: { // carried lines
        std::string s = "p.bmp\r\n10,10,1,1\r\n    \r\n" + buffalo() + "\r\n<END>\r\n";
        while (s.size() + 3 <= Max) {
            s += "<\r\n";
        }
        return s;
    }
    case 2:
        return memoOf("\x01");
    case 3:
        return memoOf("\x80");
    case 4:
        return memoOf(sj("表"));
    default: { // one command line for every row
        std::string s = "p.bmp\r\n10,10,1,10000\r\n";
        for (int r = 0; r < 10000; ++r) {
            s += "R0  \r\n";
        }
        return s + sj("<外部コマンド>") + "\r\n0=" + std::string(800, 'c') + "\r\n<END>\r\n" +
               buffalo() + "\r\n<END>\r\n";
    }
    }
}

const char* const Kinds[] = {"huge-name",        "carried-lines", "control-memo",
                             "undecodable-memo", "kanji-memo",    "command-every-row"};

// Spawns args and waits for it; its peak resident size in KiB, or -1. A process starts
// with the peak of the one that spawned it, so the bench spawns the CLI through a fresh,
// small copy of itself (peakOfChild below).
long spawnAndWait(const std::vector<std::string>& args, int out) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return -1;
    }
    return usage.ru_maxrss;
}

std::string self;

long peakKib(const std::vector<std::string>& args) {
    std::vector<std::string> launcher{self, "--peak-of"};
    launcher.insert(launcher.end(), args.begin(), args.end());
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    spawnAndWait(launcher, fds[1]);
    close(fds[1]);
    char text[64] = {};
    const ssize_t n = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    return n > 0 ? std::atol(text) : -1;
}

// range(0): the file kind; range(1): 0 dump, 1 check, 2 normalize.
void BM_TableCommandPeakMemory(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("t.tbl")).toStdString();
    std::ofstream(path, std::ios::binary) << fileOf(static_cast<int>(state.range(0)));
    const char* command = state.range(1) == 0   ? "dump"
                          : state.range(1) == 1 ? "check"
                                                : "normalize";
    std::vector<std::string> args{KIKI_CLI, "table", command, path, "--answer", "yes"};
    if (state.range(1) == 2) {
        args.push_back("-o");
        args.push_back(dir.filePath(QStringLiteral("out.tbl")).toStdString());
    }
    long peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, peakKib(args));
    }
    if (peak < 0) {
        state.SkipWithError("kikipanel-cli did not run");
    }
    state.SetLabel(std::string(Kinds[state.range(0)]) + " " + command);
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_TableCommandPeakMemory)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// --peak-of PROGRAM ARGS...: runs the program and prints its peak resident size in KiB.
int peakOfChild(int argc, char** argv) {
    const std::vector<std::string> args(argv + 2, argv + argc);
    std::printf("%ld\n", spawnAndWait(args, -1));
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--peak-of") {
        return peakOfChild(argc, argv);
    }
    self = argv[0];
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
