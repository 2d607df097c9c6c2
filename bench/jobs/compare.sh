#!/usr/bin/env bash
# A baseline commit against the work tree, side by side in one run, on one core, two cores
# and all cores, with the peers and floors beside them, as markdown tables:
#   bench/jobs/compare.sh [DATA_DIR]
# Environment:
#   BASE        baseline commit (default: main before the one-core work)
#   BUILD       build folder of the work tree (default build-bench)
#   BASE_BUILD  build folder of the baseline (default build-base; its sources go in src/)
#   RUNS        runs of every command, medians reported (default 1)
#   CORES       core counts to run on, "all" for every core (default "1 2 all")
# The baseline is built from its own sources with this job driver, so both print the same
# phases. CPU is user + system time of all threads; peak is the largest resident set.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${1:-/tmp/acctsort-jobs}
base_ref=${BASE:-28fcd4b}
build=${BUILD:-$root/build-bench}
base_build=${BASE_BUILD:-$root/build-base}
runs=${RUNS:-1}
cores_list=${CORES:-1 2 all}
peers=$root/bench/jobs/peers
py=/usr/bin/python3

"$root/bench/jobs/setup.sh"
configure() {
  [ -f "$2/build.ninja" ] ||
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
  cmake --build "$2" --target acctsort acctsort_gen job_phases >/dev/null
}
configure "$root" "$build"
base_rev=$(git -C "$root" rev-parse "$base_ref")
src=$base_build/src
if [ "$(cat "$base_build/rev" 2>/dev/null)" != "$base_rev" ]; then
  rm -rf "$base_build"
  mkdir -p "$src"
  git -C "$root" archive "$base_rev" | tar -x -C "$src"
  echo "$base_rev" >"$base_build/rev"
fi
# The baseline's own bench folder with this job driver, sort bench and generator over it.
rm -rf "$src/bench"
git -C "$root" archive "$base_rev" bench | tar -x -C "$src"
rm -rf "$src/bench/jobs" "$src/bench/gen" "$src/bench/sort"
tar -C "$root" --exclude=node_modules -cf - bench/jobs bench/gen bench/sort | tar -C "$src" -xf -
configure "$src" "$base_build"
gen=$build/bench/gen/acctsort_gen

mkdir -p "$data"
cd "$data"
[ -f in5.xlsx ] || "$gen" xlsx in 5 200000 12
[ -f big.csv ] || "$gen" csv big.csv 2000000 20
xlsx=(in1.xlsx in2.xlsx in3.xlsx in4.xlsx in5.xlsx)
csv=(in1.csv in2.csv in3.csv in4.csv in5.csv)
cat "${xlsx[@]}" "${csv[@]}" big.csv >/dev/null # into the page cache
export LC_ALL=C # for the figures; the jobs run in the German locale
all=$(nproc)

declare -A wall cpu peak
# run KEY CMD...: median wall and CPU seconds of RUNS runs of CMD (pinned as $pin), the
# largest peak in MB, under KEY.
run() {
  local key=$1
  shift
  local ws=() cs=() p=0
  for _ in $(seq "$runs"); do
    rm -f "$data"/out.*
    if ! $pin /usr/bin/time -o "$data/time.txt" -f "%e %U %S %M" env LC_ALL=de_DE.UTF-8 "$@" \
      >"$data/stdout.txt" 2>"$data/stderr.txt"; then
      echo "$key failed: $(tail -2 "$data/stderr.txt")" >&2
    fi
    read -r w u s m < <(tail -1 "$data/time.txt")
    ws+=("$w")
    cs+=("$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')")
    [ "$m" -gt "$p" ] && p=$m
  done
  wall[$key]=$(median "${ws[@]}")
  cpu[$key]=$(median "${cs[@]}")
  peak[$key]=$((p / 1024))
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# phases KEY: the "NAME cpu X s wall Y s" lines of the last job_phases run under KEY.NAME.
phases() {
  while read -r name _ c _ _ w _; do
    cpu[$1.$name]=$c
    wall[$1.$name]=$w
  done < <(grep ' cpu .* wall ' "$data/stdout.txt")
}
fmt() {
  if [ -n "${wall[$1]:-}" ]; then printf '%.2f s (%.2f cpu)' "${wall[$1]}" "${cpu[$1]}"; else printf -- '-'; fi
}
mem() { printf '%s MB' "${peak[$1]:--}"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r != "-" && r <= g) ? "met" : "not met" }'; }

for n in $cores_list; do
  if [ "$n" = all ]; then
    n=$all
    pin=""
    where="all $all cores"
  else
    pin="taskset -c 0-$((n - 1))"
    where="$n core(s), $pin"
  fi
  phase_runs=()
  for v in base change; do
    if [ $v = base ]; then b=$base_build; else b=$build; fi
    run "$v.xlsx" "$b/acctsort" import --sort 3 --output "$data/out.csv" "${xlsx[@]}"
    # The floors run right after the change's jobs they are set against: on a shared
    # machine the speed of a core drifts from minute to minute.
    [ $v = change ] && run inflate "$py" "$peers/inflate.py" "${xlsx[@]}"
    run "$v.read1" "$b/bench/jobs/job_phases" --read-only in1.xlsx
    [ $v = change ] && run inflate1 "$py" "$peers/inflate.py" in1.xlsx
    run "$v.csv5" "$b/acctsort" import --sort 3 --output "$data/out.csv" "${csv[@]}"
    run "$v.csv1" "$b/bench/jobs/job_phases" --sort 3 "$data/out.csv" in1.csv
    phases "$v.csv1"
    run "$v.big" "$b/acctsort" import --sort 3 --output "$data/out.csv" big.csv
    run "$v.px" "$b/bench/jobs/job_phases" --sort 3 "$data/out.csv" "${xlsx[@]}"
    phases "$v.px"
    run "$v.pb" "$b/bench/jobs/job_phases" --sort 3 "$data/out.csv" big.csv
    phases "$v.pb"
  done
  run inflate_all "$py" "$peers/inflate.py" --parallel "${xlsx[@]}"
  run sort5 sort -f --parallel="$n" -t';' -k3,3 -o "$data/out.csv" "${csv[@]}"
  run duck5 env DUCKDB_THREADS="$n" node "$peers/duckdb_job.mjs" "$data/out.csv" 3 12 "${csv[@]}"
  run sortbig sort -f --parallel="$n" -t';' -k3,3 -o "$data/out.csv" big.csv
  run duckbig env DUCKDB_THREADS="$n" node "$peers/duckdb_job.mjs" "$data/out.csv" 3 20 big.csv
  run floorbig "$build/bench/jobs/job_phases" --floor-csv big.csv "$data/out.csv"
  rm -f "$data"/out.*

  echo
  echo "## $where (medians of $runs run(s); base $(git -C "$root" rev-parse --short "$base_rev"))"
  echo
  echo "| job | base | change | base peak | change peak | peers and floors |"
  echo "|---|---|---|---|---|---|"
  echo "| xlsx job (5 x 200,000 x 12) | $(fmt base.xlsx) | $(fmt change.xlsx) | $(mem base.xlsx) | $(mem change.xlsx) | zlib inflate of the parts, one after another $(fmt inflate); all at once $(fmt inflate_all) |"
  echo "| one xlsx, read only | $(fmt base.read1) | $(fmt change.read1) | $(mem base.read1) | $(mem change.read1) | its inflate $(fmt inflate1) |"
  echo "| csv5 job | $(fmt base.csv5) | $(fmt change.csv5) | $(mem base.csv5) | $(mem change.csv5) | GNU sort -f, $n thread(s) $(fmt sort5); DuckDB, $n thread(s) $(fmt duck5) |"
  echo "| one CSV: import / sort | $(fmt base.csv1.import) / $(fmt base.csv1.sort) | $(fmt change.csv1.import) / $(fmt change.csv1.sort) | | | |"
  echo "| big CSV job (2,000,000 x 20) | $(fmt base.big) | $(fmt change.big) | $(mem base.big) | $(mem change.big) | GNU sort -f $(fmt sortbig); DuckDB $(fmt duckbig); read + split + write $(fmt floorbig) |"
  echo
  echo "Phases (job_phases; read, clean and place one after another, then the import as the command runs it):"
  echo
  echo "| phase | xlsx base | xlsx change | big CSV base | big CSV change |"
  echo "|---|---|---|---|---|"
  for p in read clean place import zero-fill sort write; do
    echo "| $p | $(fmt base.px.$p) | $(fmt change.px.$p) | $(fmt base.pb.$p) | $(fmt change.pb.$p) |"
  done
  echo
  # On one core, ratios of CPU seconds: on a shared machine a pinned job waits for its core,
  # and what it spends of it is what it would take alone. On more cores, of wall seconds.
  echo "| goal ($where) | base | change | goal | change's verdict |"
  echo "|---|---|---|---|---|"
  if [ "$n" = 1 ]; then
    r=$(ratio "${cpu[change.xlsx]}" "${wall[inflate]}")
    echo "| xlsx job / inflate | $(ratio "${cpu[base.xlsx]}" "${wall[inflate]}") | $r | <= 2.5 | $(verdict "$r" 2.5) |"
    r=$(ratio "${cpu[change.read1]}" "${wall[inflate1]}")
    echo "| one xlsx read / its inflate | $(ratio "${cpu[base.read1]}" "${wall[inflate1]}") | $r | <= 1.5 | $(verdict "$r" 1.5) |"
    for j in 5 big; do
      job=csv5
      [ $j = big ] && job=big
      r=$(ratio "${cpu[change.$job]}" "${wall[sort$j]}")
      echo "| $job / GNU sort -f | $(ratio "${cpu[base.$job]}" "${wall[sort$j]}") | $r | <= 0.5 | $(verdict "$r" 0.5) |"
      r=$(ratio "${cpu[change.$job]}" "${wall[duck$j]}")
      echo "| $job / DuckDB | $(ratio "${cpu[base.$job]}" "${wall[duck$j]}") | $r | <= 0.35 | $(verdict "$r" 0.35) |"
    done
    echo "| sort of one CSV's 200,000 rows, CPU s | ${cpu[base.csv1.sort]} | ${cpu[change.csv1.sort]} | <= 0.1 | $(verdict "${cpu[change.csv1.sort]}" 0.1) |"
  elif [ "$n" = 2 ]; then
    for j in csv5 big; do
      d=duck5
      [ $j = big ] && d=duckbig
      r=$(ratio "${wall[change.$j]}" "${wall[$d]}")
      echo "| $j / DuckDB | $(ratio "${wall[base.$j]}" "${wall[$d]}") | $r | <= 0.5 | $(verdict "$r" 0.5) |"
    done
  fi
  if [ "$n" = "$all" ]; then
    r=$(ratio "${wall[change.xlsx]}" "${wall[inflate_all]}")
    echo "| xlsx job / inflating all parts at once | $(ratio "${wall[base.xlsx]}" "${wall[inflate_all]}") | $r | <= 1.4 | $(verdict "$r" 1.4) |"
    echo "| big CSV peak, MB | ${peak[base.big]} | ${peak[change.big]} | <= 1024 | $(verdict "${peak[change.big]}" 1024) |"
  fi
done
# With WINDOW=1, the window against the command line on the same files and cores.
if [ -n "${WINDOW:-}" ]; then
  CORES="$cores_list" BUILD="$build" RUNS="$runs" "$root/bench/window/compare.sh" "$data"
fi
