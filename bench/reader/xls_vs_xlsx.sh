#!/usr/bin/env bash
# bench/reader/xls_vs_xlsx.sh [BUILD_DIR]: one table of 65,535 rows x 20 columns as .xlsx (our
# generator) and as .xls (the same workbook saved by Gnumeric's ssconvert, apt-get install
# gnumeric), each read into a cell table on one core (taskset -c 0) and on all cores.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target acctsort_gen reader_bench >/dev/null
bench=$build/bench/reader/reader_bench
out=bench/out
mkdir -p "$out"
[ -f "$out/table1.xlsx" ] || "$build/bench/gen/acctsort_gen" xlsx "$out/table" 1 65535 20
[ -f "$out/table1.xls" ] || ssconvert -T Gnumeric_Excel:excel_biff8 "$out/table1.xlsx" "$out/table1.xls" >/dev/null 2>&1
cat "$out/table1.xlsx" "$out/table1.xls" >/dev/null  # warm the page cache
for f in table1.xls table1.xlsx; do
  echo "$f one core:  $(taskset -c 0 "$bench" read --runs 5 "$out/$f")"
  echo "$f all cores: $("$bench" read --runs 5 "$out/$f")"
done
