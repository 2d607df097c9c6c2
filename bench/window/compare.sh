#!/usr/bin/env bash
# The window against the command line: the same commands on the same files, phase by phase,
# as markdown tables, on one core, two cores and all cores:
#   bench/window/compare.sh [DATA_DIR]
# Environment:
#   BUILD       Release build folder (default build-bench)
#   OUT         folder for the outputs (default /tmp/acctsort-window)
#   RUNS        runs of every command, medians reported (default 1)
#   CORES       core counts, "all" for every core (default "1 2 all")
#   FIRST_CORE  the first core of a pinned run: N cores are FIRST_CORE.. (default 0)
#   ALL_CPUS    the CPU list of "all" (default: no pinning)
#   JOBS        of "xlsx csv5 big" (default all three)
# The command line's phases come from job_phases (import, zero-fill + sort, write; it reads the
# files three times before its import, which then runs on a warm heap) and from
# `bench_window --command-line`, the same commands in a fresh process as the window's, which is
# the one the ratios use; its whole CPU and peak from the import command itself. The window's
# from bench_window, which clicks Open, Impl./Concatenate, Check and Sort, Download and Clear
# List on the real window (offscreen). Both outputs are compared byte for byte.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${1:-/tmp/acctsort-jobs}
build=${BUILD:-$root/build-bench}
out=${OUT:-/tmp/acctsort-window}
runs=${RUNS:-1}
cores_list=${CORES:-1 2 all}
first=${FIRST_CORE:-0}
jobs=${JOBS:-xlsx csv5 big}

[ -f "$build/build.ninja" ] ||
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
cmake --build "$build" --target acctsort job_phases bench_window >/dev/null
mkdir -p "$out"
export LC_ALL=C # for the figures; the commands run in the German locale
export QT_QPA_PLATFORM=offscreen

files() {
  case $1 in
  xlsx) echo "$data"/in{1..5}.xlsx ;;
  csv5) echo "$data"/in{1..5}.csv ;;
  big) echo "$data/big.csv" ;;
  esac
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
sum() { awk -v a="$1" -v b="${2:-0}" 'BEGIN { printf "%.3f", a + b }'; }

declare -A val
# record KEY FILE: the "NAME cpu X s wall Y s" lines of FILE appended under KEY.NAME.{cpu,wall}.
record() {
  while read -r name _ c _ _ w _; do
    val[$1.$name.cpu]+=" $c"
    val[$1.$name.wall]+=" $w"
  done < <(grep ' cpu .* wall ' "$2")
}
# timed KEY CMD...: wall, CPU and peak of the whole process under KEY.all.*, its phases too.
timed() {
  local key=$1
  shift
  if ! $pin /usr/bin/time -o "$out/time.txt" -f "%e %U %S %M" env LC_ALL=de_DE.UTF-8 "$@" \
    >"$out/stdout.txt" 2>"$out/stderr.txt"; then
    echo "$key failed: $(tail -2 "$out/stderr.txt")" >&2
  fi
  read -r w u s m < <(tail -1 "$out/time.txt")
  val[$key.all.wall]+=" $w"
  val[$key.all.cpu]+=" $(sum "$u" "$s")"
  val[$key.peak]+=" $((m / 1024))"
  record "$key" "$out/stdout.txt"
}
get() { median ${val[$1]:-0}; }
cell() { printf '%.2f s (%.2f cpu)' "$(get "$1.wall")" "$(get "$1.cpu")"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

for n in $cores_list; do
  if [ "$n" = all ]; then
    if [ -n "${ALL_CPUS:-}" ]; then pin="taskset -c $ALL_CPUS"; else pin=""; fi
    where="all cores${pin:+, $pin}"
  else
    pin="taskset -c $first-$((first + n - 1))"
    where="$n core(s), $pin"
  fi
  echo
  echo "## The window against the command line, $where (medians of $runs run(s))"
  for job in $jobs; do
    read -r -a in <<<"$(files "$job")"
    csv_flag=()
    [ "$job" = xlsx ] || csv_flag=(--csv)
    val=()
    same=yes
    for _ in $(seq "$runs"); do
      rm -rf "$out/cli.csv" "$out/window"
      timed phases "$build/bench/jobs/job_phases" --sort 3 "$out/cli.csv" "${in[@]}"
      rm -f "$out/cli.csv"
      timed cli "$build/acctsort" import --sort 3 --output "$out/cli.csv" "${in[@]}"
      timed fresh "$build/bench/window/bench_window" --command-line "${in[@]}"
      timed window "$build/bench/window/bench_window" "${csv_flag[@]}" --output-dir "$out/window" \
        "${in[@]}"
      grep '^message:' "$out/stdout.txt" >&2 || true
      cmp -s "$out/cli.csv" "$out/window/list1.csv" || same=no
      # The window's Check and Sort zero-fills and sorts; the command line's phases apart.
      val[phases.zero-fill+sort.cpu]+=" $(sum "$(get phases.zero-fill.cpu)" "$(get phases.sort.cpu)")"
      val[phases.zero-fill+sort.wall]+=" $(sum "$(get phases.zero-fill.wall)" "$(get phases.sort.wall)")"
    done
    for side in phases fresh window; do
      if [ $side = phases ]; then s=zero-fill+sort w=write; else s=sort w=download; fi
      val[$side.three.cpu]=$(sum "$(sum "$(get $side.import.cpu)" "$(get $side.$s.cpu)")" "$(get $side.$w.cpu)")
      val[$side.three.wall]=$(sum "$(sum "$(get $side.import.wall)" "$(get $side.$s.wall)")" "$(get $side.$w.wall)")
    done
    echo
    echo "### $job: ${#in[@]} file(s), sort by column 3; same CSV bytes: $same"
    echo
    echo "| phase | job_phases | command line, fresh process | window | window / command line, CPU |"
    echo "|---|---|---|---|---|"
    row() {
      echo "| $1 | $(cell "phases.$2") | $(cell "fresh.$3") | $(cell "window.$3") | $(ratio "$(get "window.$3.cpu")" "$(get "fresh.$3.cpu")") |"
    }
    row "Impl./Concatenate (import)" import import
    row "Check and Sort (zero-fill + sort)" zero-fill+sort sort
    row "Download (write)" write download
    row "the three" three three
    echo "| whole process, CPU: acctsort import; the window with its start and Clear List | | $(get cli.all.cpu) s | $(get window.all.cpu) s | $(ratio "$(get window.all.cpu)" "$(get cli.all.cpu)") |"
    echo "| window start / Clear List | | | $(cell window.start) / $(cell window.clear) | |"
    echo "| peak: acctsort import; the window | | $(get cli.peak) MB | $(get window.peak) MB | $(ratio "$(get window.peak)" "$(get cli.peak)") |"
  done
done
rm -rf "$out/cli.csv" "$out/window" "$out/stdout.txt" "$out/stderr.txt" "$out/time.txt"
