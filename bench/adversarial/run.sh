#!/usr/bin/env bash
# bench/adversarial/run.sh [BUILD_DIR]: time and peak memory of `acctsort cells` on inputs
# that once cost time or memory out of proportion to their size, each at two sizes (the
# second twice the first): both figures should about double, or stay flat, never grow four
# times. BASE=DIR/acctsort runs an older build beside it. CASES="name ..." picks cases.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target acctsort adversarial_gen >/dev/null
gen=$build/bench/adversarial/adversarial_gen
out=${OUT:-/tmp/acctsort-adversarial}
mkdir -p "$out"

# case extension size (the second size is twice it)
all=(
  "xlsx-sheet-comment xlsx 32"
  "xlsx-sheet-cdata xlsx 32"
  "xlsx-sheet-attribute xlsx 32"
  "xlsx-strings-comment xlsx 32"
  "xlsx-styles-comment xlsx 16"
  "xlsx-repeated-row xlsx 2"
  "xlsb-repeated-row xlsb 2"
  "xlsb-short-records xlsb 256"
  "xlsx-empty-strings xlsx 5"
  "xlsb-empty-strings xlsb 5"
  "csv-semicolons csv 128"
  "csv-linefeeds csv 256"
  "xls-sst-continues xls 8"
)

# Prints "seconds peak-MB outcome" for reading $1 with the acctsort at $2.
measure() {
  /usr/bin/time -o "$out/time" -f "%e %M" "$2" cells "$1" >/dev/null 2>"$out/err" || true
  local outcome=ok
  [ -s "$out/err" ] && outcome="error: $(head -c 90 "$out/err" | sed 's/^acctsort: [^:]*: //')"
  tail -1 "$out/time" | awk -v o="$outcome" '{ printf "%s s, %d MB, %s", $1, $2 / 1024, o }'
}

echo "| input | size | file | time, peak, outcome |${BASE:+ before |}"
echo "|---|---|---|---|${BASE:+---|}"
for entry in "${all[@]}"; do
  read -r name ext size <<<"$entry"
  [ -n "${CASES:-}" ] && [[ " $CASES " != *" $name "* ]] && continue
  for n in "$size" $((size * 2)); do
    file=$out/$name-$n.$ext
    "$gen" "$name" "$n" "$file"
    line="| $name | $n | $(($(stat -c %s "$file") / 1024)) KB | $(measure "$file" "$build/acctsort") |"
    [ -n "${BASE:-}" ] && line="$line $(measure "$file" "$BASE") |"
    echo "$line"
    rm -f "$file"
  done
done
