#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a while on the kept corpus (fuzz/corpus) and the
# seeds, at a low priority so that other work on the machine goes on. What the runs found is
# then merged into a minimal corpus in build/fuzz/runs/min-*; copying that over fuzz/corpus/*
# keeps it (CTest replays fuzz/corpus on every run).
#   fuzz/run-fuzzers.sh [seconds per target, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-200}
cmake --preset fuzz >/dev/null
nice -n 10 cmake --build --preset fuzz --target fuzz_table_reader fuzz_bitmap_check -j2
out=build/fuzz/runs
mkdir -p "$out/reader" "$out/bitmap" "$out/artifacts"
# Seeds: the table files and bitmaps in tests/data, with a first byte answering Yes to both
# questions, and the good files of the BMP suite when it is at hand.
for f in tests/data/golden/*.tbl; do
    case "$f" in *maximal*) continue ;; esac
    { printf '\003'; cat "$f"; } >"$out/reader/seed-$(basename "$f")"
done
bitmap_seeds=(fuzz/corpus/bitmap tests/data/bitmaps)
[ -d ../shared/data/bmpsuite/g ] && bitmap_seeds+=(../shared/data/bmpsuite/g)
# A small quarantine and no fill of fresh blocks: with the defaults every input's blocks come
# from pages never touched before, and most of the time goes to faulting and filling them.
# Use after free is still found (a freed block waits 16 MiB of frees before reuse).
export ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=5
# With leak checks off, libFuzzer would still run again every input that ends with more
# blocks than it began with (the reader target keeps its tables from input to input) to look
# for a leak it then cannot report: -detect_leaks=0 tells it so.
export QT_QPA_PLATFORM=offscreen
nice -n 10 build/fuzz/fuzz/fuzz_table_reader "$out/reader" fuzz/corpus/reader -max_len=8192 \
    -max_total_time="$seconds" -artifact_prefix="$out/artifacts/reader-" -print_final_stats=1 \
    -detect_leaks=0
nice -n 10 build/fuzz/fuzz/fuzz_bitmap_check "$out/bitmap" "${bitmap_seeds[@]}" -max_len=16384 \
    -max_total_time="$seconds" -artifact_prefix="$out/artifacts/bitmap-" -print_final_stats=1 \
    -detect_leaks=0
rm -rf "$out/min-reader" "$out/min-bitmap"
mkdir -p "$out/min-reader" "$out/min-bitmap"
nice -n 10 build/fuzz/fuzz/fuzz_table_reader -merge=1 -max_len=8192 "$out/min-reader" \
    fuzz/corpus/reader "$out/reader"
nice -n 10 build/fuzz/fuzz/fuzz_bitmap_check -merge=1 -max_len=16384 "$out/min-bitmap" \
    "${bitmap_seeds[@]}" "$out/bitmap"
