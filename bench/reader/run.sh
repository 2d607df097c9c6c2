#!/usr/bin/env bash
# bench/reader/run.sh [BUILD_DIR]: generates the inputs into bench/out/ (once), then measures
#  - the zlib inflate of the worksheet and shared-string parts of 5 workbooks (the baseline),
#  - reading those 5 workbooks into cell tables, one after the other and all at once,
#  - LC_ALL=C sort -t';' -k3,3 on a 2,000,000 x 20 CSV file, and reading that file.
# Each figure is the median of a few runs; peak RSS is per measuring process.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target acctsort_gen reader_bench >/dev/null
gen=$build/bench/gen/acctsort_gen
bench=$build/bench/reader/reader_bench
out=bench/out
mkdir -p "$out"
[ -f "$out/accounts5.xlsx" ] || "$gen" xlsx "$out/accounts" 5 200000 12
[ -f "$out/big.csv" ] || "$gen" csv "$out/big.csv" 2000000 20
books=("$out"/accounts[1-5].xlsx)

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds() { sed -n 's/.*median \([0-9.]*\) s.*/\1/p'; }

cat "${books[@]}" "$out/big.csv" >/dev/null  # warm the page cache
inflate=$("$bench" inflate --runs 5 "${books[@]}")
read=$("$bench" read --runs 5 "${books[@]}")
parallel=$("$bench" parallel --runs 5 "${books[@]}")
csv=$("$bench" read --runs 5 "$out/big.csv")
sort_s=$(for i in 1 2 3; do
  /usr/bin/time -f %e env LC_ALL=C sort -t';' -k3,3 "$out/big.csv" 2>&1 >/dev/null | tail -1
done | median)

echo "$inflate"
echo "$read"
echo "$parallel"
echo "$csv"
echo "sort -t';' -k3,3 big.csv: median ${sort_s} s of 3 runs"
i=$(echo "$inflate" | seconds)
awk -v r="$(echo "$read" | seconds)" -v p="$(echo "$parallel" | seconds)" -v i="$i" \
  -v c="$(echo "$csv" | seconds)" -v s="$sort_s" 'BEGIN {
  printf "workbooks: %.2fx the inflate time one after the other, %.2fx all at once (goal <= 2)\n", r / i, p / i
  printf "csv: %.2fx the sort time (goal <= 0.4)\n", c / s
}'
