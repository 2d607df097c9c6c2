#!/usr/bin/env bash
# bench/wide/run.sh [BUILD_DIR]: peak memory of an import of a wide sheet. wide.xlsx is 3.5 MB
# whose worksheet inflates to 2 GB: 16 rows of 16,384 inline strings of 8 KB. The import takes
# 50 columns, so it keeps what it keeps of narrow.xlsx, the same 16 rows of 50 such cells; the
# wide import should peak within about twice the narrow one.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target acctsort >/dev/null
out=bench/out
mkdir -p "$out"
[ -f "$out/wide.xlsx" ] || bench/wide/make_wide_xlsx.py "$out/wide.xlsx" 16 8192 16384
[ -f "$out/narrow.xlsx" ] || bench/wide/make_wide_xlsx.py "$out/narrow.xlsx" 16 8192 50
for name in narrow wide; do
  for cores in one all; do
    pin=()
    [ "$cores" = one ] && pin=(taskset -c 0)
    /usr/bin/time -f "$name.xlsx, $cores core(s): peak RSS %M KB, %e s" "${pin[@]}" \
      "$build/acctsort" import --output "$out/$name.csv" "$out/$name.xlsx" 2>&1 >/dev/null | tail -1
  done
done
cmp -s "$out/narrow.csv" "$out/wide.csv" && echo "both imports wrote the same table"
