#!/usr/bin/env bash
# bench/formula/run.sh [BUILD_DIR]: 200,000 rows with =B*C and a VLOOKUP per row, read with
# the values stored and read with the reader calculating them; on one core and on all cores,
# with the ratio of the two.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target formula_bench >/dev/null
bench=$build/bench/formula/formula_bench
out=bench/out/formula
mkdir -p "$out"
[ -f "$out/calculate.xlsx" ] || "$bench" gen "$out"
seconds() { sed -n 's/.*median \([0-9.]*\) s.*/\1/p'; }
for cores in one all; do
  run=()
  [ "$cores" = one ] && run=(taskset -c 0)
  cached=$("${run[@]}" "$bench" read --runs 5 "$out/cached.xlsx")
  calc=$("${run[@]}" "$bench" read --runs 5 "$out/calculate.xlsx")
  echo "$cores core(s): $cached"
  echo "$cores core(s): $calc"
  awk -v a="$(echo "$cached" | seconds)" -v b="$(echo "$calc" | seconds)" -v c="$cores" \
    'BEGIN { printf "%s core(s): calculating takes %.2fx the time of the stored values\n", c, b / a }'
done
