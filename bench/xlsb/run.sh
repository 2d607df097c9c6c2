#!/usr/bin/env bash
# bench/xlsb/run.sh [BUILD_DIR]: reading a 200,000 x 12 table as .xlsx and as .xlsb (the same
# workbook converted by SheetJS, npm package "xlsx", installed into bench/node_modules), on one
# core and on all cores. Both must give the same cells; the .xlsb must cost no more.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target acctsort_gen reader_bench acctsort >/dev/null
out=bench/out
mkdir -p "$out"
[ -f "$out/accounts1.xlsx" ] || "$build/bench/gen/acctsort_gen" xlsx "$out/accounts" 1 200000 12
if [ ! -f "$out/accounts1.xlsb" ]; then
  [ -d bench/node_modules/xlsx ] || npm install --silent --prefix bench xlsx >/dev/null
  NODE_PATH=bench/node_modules node --max-old-space-size=6000 bench/xlsb/to_xlsb.js \
    "$out/accounts1.xlsx" "$out/accounts1.xlsb"
fi
cmp -s <("$build/acctsort" cells "$out/accounts1.xlsx") <("$build/acctsort" cells "$out/accounts1.xlsb") ||
  { echo "the .xlsb reads differently from the .xlsx" >&2; exit 1; }
for ext in xlsx xlsb; do
  for cores in one all; do
    pin=()
    [ "$cores" = one ] && pin=(taskset -c 0)
    /usr/bin/time -f "  CPU %U s user + %S s system" "${pin[@]}" \
      "$build/bench/reader/reader_bench" read --runs 5 "$out/accounts1.$ext" 2>&1 |
      sed "1s/^/$ext, $cores core(s): /"
  done
done
