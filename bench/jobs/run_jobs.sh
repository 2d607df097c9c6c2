#!/usr/bin/env bash
# Job benchmarks of acctsort against peer tools, on generated files.
#   bench/jobs/run_jobs.sh [DATA_DIR]
# Environment: BUILD (build folder, default build-bench), RUNS (timed runs of the fast tools,
# default 3; medians are reported), SLOW_ROWS (rows per workbook for the slow peers, default
# 20000; their times are scaled up to 200,000 rows and marked so).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${1:-/tmp/acctsort-jobs}
build=${BUILD:-$root/build-bench}
runs=${RUNS:-3}
slow_rows=${SLOW_ROWS:-20000}
peers=$root/bench/jobs/peers
py=/usr/bin/python3

"$root/bench/jobs/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
cmake --build "$build" --target acctsort acctsort_gen job_phases >/dev/null
acctsort=$build/acctsort
phases=$build/bench/jobs/job_phases
gen=$build/bench/gen/acctsort_gen

mkdir -p "$data"
cd "$data"
[ -f in5.xlsx ] || "$gen" xlsx in 5 200000 12
[ -f slow5.xlsx ] || "$gen" xlsx slow 5 "$slow_rows" 12
[ -f big.csv ] || "$gen" csv big.csv 2000000 20
xlsx=(in1.xlsx in2.xlsx in3.xlsx in4.xlsx in5.xlsx)
csv=(in1.csv in2.csv in3.csv in4.csv in5.csv)
slow=(slow1.xlsx slow2.xlsx slow3.xlsx slow4.xlsx slow5.xlsx)
export LC_ALL=de_DE.UTF-8
scale=$(LC_ALL=C awk -v s="$slow_rows" 'BEGIN { printf "%g", 200000 / s }')

# measure NAME COUNT SCALE CMD...: runs CMD COUNT times (output files removed before each
# run), prints the median wall time times SCALE and the largest peak memory.
measure() {
  local name=$1 count=$2 factor=$3
  shift 3
  local times=() peak=0 kb
  for _ in $(seq "$count"); do
    rm -f "$data"/out.* "$data"/mergefile.txt
    /usr/bin/time -o "$data/time.txt" -f "%e %M" "$@" >/dev/null 2>"$data/stderr.txt" ||
      { echo "$name failed:" >&2; tail -3 "$data/stderr.txt" >&2; }
    times+=("$(tail -1 "$data/time.txt" | awk '{print $1}')")
    kb=$(tail -1 "$data/time.txt" | awk '{print $2}')
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | LC_ALL=C sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  local scaled
  scaled=$(LC_ALL=C awk -v m="$median" -v f="$factor" 'BEGIN { printf "%.2f", m * f }')
  local note=""
  [ "$factor" != "1" ] && note=" (measured ${median} s on ${slow_rows} rows/file, x${factor})"
  printf '%-44s %9s s  peak %6d MB%s\n' "$name" "$scaled" $((peak / 1024)) "$note"
  eval "result_${name//[^a-zA-Z0-9]/_}=$scaled"
}

echo "== xlsx job: 5 x 200,000 x 12, concatenate, clean, sort by column 3, write CSV =="
measure "acctsort xlsx" "$runs" 1 "$acctsort" import --sort 3 --output "$data/out.csv" "${xlsx[@]}"
measure "zlib inflate of the parts" "$runs" 1 "$py" "$peers/inflate.py" "${xlsx[@]}"
measure "pandas+openpyxl" 1 "$scale" "$py" "$peers/pandas_job.py" "$data/out.csv" 3 "${slow[@]}"
measure "SheetJS" 1 "$scale" node "$peers/sheetjs_job.mjs" "$data/out.csv" 3 "${slow[@]}"
measure "xlsx2csv + GNU sort" 1 "$scale" "$peers/xlsx2csv_sort.sh" "$data/out.csv" 3 "${slow[@]}"

echo "== the same job on the 5 CSV versions =="
measure "acctsort csv" "$runs" 1 "$acctsort" import --sort 3 --output "$data/out.csv" "${csv[@]}"
measure "DuckDB csv" "$runs" 1 node "$peers/duckdb_job.mjs" "$data/out.csv" 3 12 "${csv[@]}"

echo "== one CSV of 2,000,000 x 20: import, sort by column 3, download =="
measure "acctsort big csv" "$runs" 1 "$acctsort" import --sort 3 --output "$data/out.csv" big.csv
measure "DuckDB big csv (ICU collation)" "$runs" 1 node "$peers/duckdb_job.mjs" "$data/out.csv" 3 20 big.csv
measure "GNU sort -f de_DE.UTF-8 big csv" "$runs" 1 sort -f -t';' -k3,3 -o "$data/out.csv" big.csv

echo "== merge of the 5 workbooks vs reading them =="
measure "acctsort merge" "$runs" 1 "$acctsort" merge --output "$data/mergefile.txt" "${xlsx[@]}"
measure "acctsort read only" "$runs" 1 "$phases" --read-only "${xlsx[@]}"

echo "== phases of acctsort (one run each) =="
"$phases" --sort 3 "$data/out.csv" "${xlsx[@]}"
"$phases" --sort 3 "$data/out.csv" big.csv
rm -f "$data"/out.* "$data"/mergefile.txt

ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "== ratios =="
echo "pandas / acctsort (xlsx job):         $(ratio "$result_pandas_openpyxl" "$result_acctsort_xlsx")  (goal >= 30)"
echo "acctsort / zlib inflate (xlsx job):   $(ratio "$result_acctsort_xlsx" "$result_zlib_inflate_of_the_parts")  (goal <= 2)"
echo "acctsort / DuckDB (csv job):          $(ratio "$result_acctsort_csv" "$result_DuckDB_csv")  (goal < 1)"
echo "acctsort / DuckDB (big csv):          $(ratio "$result_acctsort_big_csv" "$result_DuckDB_big_csv__ICU_collation_")  (goal < 1)"
echo "acctsort / GNU sort -f (big csv):     $(ratio "$result_acctsort_big_csv" "$result_GNU_sort__f_de_DE_UTF_8_big_csv")  (goal < 1)"
echo "merge / read (5 workbooks):           $(ratio "$result_acctsort_merge" "$result_acctsort_read_only")  (goal <= 1.5)"
