#!/usr/bin/env bash
# The job benchmarks (bench/jobs) with the Windows build under wine beside the Linux build, on one
# core (taskset -c 0) and on all cores, in one run: wall seconds, the ratio Windows / Linux, and
# whether both wrote the same bytes.
#   tools/win/bench.sh [DATA_DIR]     (DATA_DIR: /tmp/acctsort-jobs, shared with run_jobs.sh)
# Environment: RUNS (runs of each command, the median is taken; default 1).
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
data=${1:-/tmp/acctsort-jobs}
runs=${RUNS:-1}
lin_build=$root/build-win/linux-bench
win_build=$root/build-win/cli
wine=$root/tools/win/wine.sh

# The command line alone on both sides, as the Windows build has it.
cmake -S "$root" -B "$lin_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF \
  -DACCTSORT_WINDOW=OFF >/dev/null
cmake --build "$lin_build" --target acctsort acctsort_gen >/dev/null
"$root/tools/win/build.sh" "$win_build" >/dev/null
export WINEPREFIX=${WINEPREFIX:-$win_build/wine}
"$wine" --server-start
trap '"$wine" --server-stop 2>/dev/null || true' EXIT

mkdir -p "$data"
cd "$data"
gen=$lin_build/bench/gen/acctsort_gen
[ -f in5.xlsx ] || "$gen" xlsx in 5 200000 12
[ -f clerk5.xlsx ] || "$gen" --clerk xlsx clerk 5 200000 12
[ -f big.csv ] || "$gen" csv big.csv 2000000 20
export LC_ALL=de_DE.UTF-8

# run SIDE CORES OUT CMD...: the median wall seconds of the command (OUT removed before each run).
run() {
  local side=$1 cores=$2 out=$3
  shift 3
  local pin=() times=()
  [ "$cores" = 1 ] && pin=(taskset -c 0)
  for _ in $(seq "$runs"); do
    rm -f "$out"
    local t0 t1
    t0=$(date +%s.%N)
    if [ "$side" = lin ]; then
      "${pin[@]}" "$lin_build/acctsort" "$@" >/dev/null 2>&1
    else
      "${pin[@]}" "$wine" "$win_build/acctsort.exe" "$@" >/dev/null 2>&1
    fi
    t1=$(date +%s.%N)
    times+=("$(LC_ALL=C awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | LC_ALL=C sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

job() {  # NAME OUT CMD...
  local name=$1 out=$2
  shift 2
  for cores in 1 all; do
    local lin win same
    lin=$(run lin "$cores" "$out" "$@")
    cp "$out" "$out.lin"
    win=$(run win "$cores" "$out" "$@")
    if cmp -s "$out" "$out.lin"; then same=same; else same=DIFFERENT; fi
    rm -f "$out" "$out.lin"
    printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$cores" "$lin" "$win" \
      "$(LC_ALL=C awk -v a="$win" -v b="$lin" 'BEGIN { printf "%.2f", a / b }')" "$same"
  done
}

xlsx=(in1.xlsx in2.xlsx in3.xlsx in4.xlsx in5.xlsx)
clerk=(clerk1.xlsx clerk2.xlsx clerk3.xlsx clerk4.xlsx clerk5.xlsx)
csv=(in1.csv in2.csv in3.csv in4.csv in5.csv)
echo "| job | cores | Linux s | Windows under wine s | ratio | output |"
echo "|---|---|---|---|---|---|"
job "xlsx job (5 x 200,000 x 12, sort by 3)" out.csv import --sort 3 --output out.csv "${xlsx[@]}"
job "xlsx job, clerk's texts" out.csv import --sort 3 --output out.csv "${clerk[@]}"
job "CSV job (the same as CSV)" out.csv import --sort 3 --output out.csv "${csv[@]}"
job "big CSV (2,000,000 x 20)" out.csv import --sort 3 --output out.csv big.csv
job "merge of the 5 workbooks" mergefile.txt merge --output mergefile.txt "${xlsx[@]}"
