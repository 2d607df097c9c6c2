#!/usr/bin/env bash
# A baseline commit against the work tree, side by side in one run, on one core, two cores
# and all cores, with the peers beside them, on the numeric data and on clerks' text-heavy
# lists, as markdown tables:
#   bench/jobs/compare.sh [DATA_DIR]
# Environment:
#   BASE        baseline commit (default: main before the work on clerks' data)
#   BUILD       build folder of the work tree (default build-bench)
#   BASE_BUILD  build folder of the baseline (default build-base; its sources go in src/)
#   RUNS        runs of every command, medians reported (default 3)
#   CORES       core counts to run on, "all" for every core (default "1 2 all")
#   KINDS       data sets (default "numeric clerk")
#   JOBS        build jobs (default: one per core)
# The baseline is built from its own tree, job driver included. One-core figures are CPU
# seconds (user + system of all threads), the others wall seconds; peak is the largest
# resident set.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${1:-/tmp/acctsort-jobs}
base_ref=${BASE:-35259a2}
build=${BUILD:-$root/build-bench}
base_build=${BASE_BUILD:-$root/build-base}
runs=${RUNS:-3}
cores_list=${CORES:-1 2 all}
kinds=${KINDS:-numeric clerk}
peers=$root/bench/jobs/peers
py=/usr/bin/python3

"$root/bench/jobs/setup.sh"
configure() {
  [ -f "$2/build.ninja" ] ||
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF >/dev/null
  cmake --build "$2" -j "${JOBS:-$(nproc)}" --target "${@:3}" >/dev/null
}
configure "$root" "$build" acctsort acctsort_gen job_phases
base_rev=$(git -C "$root" rev-parse "$base_ref")
if [ "$(cat "$base_build/rev" 2>/dev/null)" != "$base_rev own tree" ]; then
  rm -rf "$base_build"
  mkdir -p "$base_build/src"
  git -C "$root" archive "$base_rev" | tar -x -C "$base_build/src"
  echo "$base_rev own tree" >"$base_build/rev"
fi
configure "$base_build/src" "$base_build" acctsort job_phases
gen=$build/bench/gen/acctsort_gen

xlsx=(in1.xlsx in2.xlsx in3.xlsx in4.xlsx in5.xlsx)
csv=(in1.csv in2.csv in3.csv in4.csv in5.csv)
for k in $kinds; do
  mkdir -p "$data/$k"
  flag=""
  [ "$k" = clerk ] && flag=--clerk
  (
    cd "$data/$k"
    [ -f in5.xlsx ] || "$gen" $flag xlsx in 5 200000 12
    [ -f big.csv ] || "$gen" $flag csv big.csv 2000000 20
    [ -d parts ] || "$py" "$peers/zip_parts.py" parts "${xlsx[@]}"
    cat "${xlsx[@]}" "${csv[@]}" big.csv parts/* >/dev/null # into the page cache
  )
done
export LC_ALL=C # for the figures; the jobs run in the German locale
all=$(nproc)

declare -A wall cpu peak r_xlsx ns
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# run KEY CMD...: median wall and CPU seconds of RUNS runs of CMD (pinned as $pin), the
# largest peak in MB, under KEY; with phases, the phase lines of job_phases under KEY.NAME.
run() {
  local key=$1
  shift
  local ws=() cs=() p=0
  declare -A pc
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
    while read -r name _ c _ _ _ _; do
      pc[$name]="${pc[$name]:-} $c"
    done < <(grep ' cpu .* wall ' "$data/stdout.txt" || true)
  done
  wall[$key]=$(median "${ws[@]}")
  cpu[$key]=$(median "${cs[@]}")
  peak[$key]=$((p / 1024))
  for name in "${!pc[@]}"; do
    # shellcheck disable=SC2086
    cpu[$key.$name]=$(median ${pc[$name]})
  done
}
f2() { if [ -n "${1:-}" ]; then printf '%.2f' "$1"; else printf -- '-'; fi; }
ratio() { awk -v a="${1:-0}" -v b="${2:-0}" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r != "-" && r <= g) ? "met" : "not met" }'; }
# pair KEY FIELD: "base / change" of cpu or wall.
pair() {
  local -n m=$2
  printf '%s / %s' "$(f2 "${m[base.$1]:-}")" "$(f2 "${m[change.$1]:-}")"
}

for n in $cores_list; do
  if [ "$n" = all ]; then
    n=$all
    pin=""
  else
    pin="taskset -c 0-$((n - 1))"
  fi
  for k in $kinds; do
    cd "$data/$k"
    for v in base change; do
      if [ $v = base ]; then b=$base_build; else b=$build; fi
      run "$v.$k.xlsx.$n" "$b/acctsort" import --sort 3 --output "$data/out.csv" "${xlsx[@]}"
      # The floors run right after the change's jobs they are set against: on a shared
      # machine the speed of a core drifts from minute to minute.
      if [ $v = change ] && [ "$n" = 1 ]; then
        run "$k.inflate" "$py" "$peers/inflate.py" "${xlsx[@]}"
        run "$k.igzip" sh -c 'igzip -d -c parts/*.gz >/dev/null'
      fi
      run "$v.$k.csv5.$n" "$b/acctsort" import --sort 3 --output "$data/out.csv" "${csv[@]}"
      run "$v.$k.big.$n" "$b/acctsort" import --sort 3 --output "$data/out.csv" big.csv
      if [ "$n" = 1 ]; then
        for j in xlsx csv5 big; do
          files=("${xlsx[@]}")
          [ $j = csv5 ] && files=("${csv[@]}")
          [ $j = big ] && files=(big.csv)
          run "$v.$k.phases.$j" "$b/bench/jobs/job_phases" --sort 3 "$data/out.csv" "${files[@]}"
        done
      fi
    done
    if [ "$n" = 1 ]; then
      run "$k.sort5" sort -f -S 2G --parallel=1 -t';' -k3,3 -o "$data/out.csv" "${csv[@]}"
      run "$k.sortbig" sort -f -S 2G --parallel=1 -t';' -k3,3 -o "$data/out.csv" big.csv
    else
      run "$k.duck5.$n" env DUCKDB_THREADS="$n" node "$peers/duckdb_job.mjs" "$data/out.csv" 3 12 "${csv[@]}"
      run "$k.duckbig.$n" env DUCKDB_THREADS="$n" node "$peers/duckdb_job.mjs" "$data/out.csv" 3 20 big.csv
    fi
    if [ "$n" = "$all" ]; then
      run "$k.inflate_all" "$py" "$peers/inflate.py" --parallel "${xlsx[@]}"
      run "$k.igzip_all" sh -c 'for f in parts/*.gz; do igzip -d -c "$f" >/dev/null & done; wait'
    fi
    rm -f "$data"/out.*
  done
done

two=2
[[ " $cores_list " == *" 2 "* ]] || two=""
has1=""
[[ " $cores_list " == *" 1 "* ]] && has1=1
hasall=""
[[ " $cores_list " == *" all "* ]] && hasall=1
load=$(cut -d' ' -f1-3 /proc/loadavg)
for k in $kinds; do
  echo
  echo "## $k data (base $(git -C "$root" rev-parse --short "$base_rev") / change; medians of $runs run(s); load average at the end $load)"
  echo
  echo "| job | one core, CPU s | ratio | two cores, wall s | ratio | all $all cores, wall s | ratio |"
  echo "|---|---|---|---|---|---|---|"
  x1=${cpu[change.$k.xlsx.1]:-}
  echo "| xlsx job (5 x 200,000 x 12) | $(pair "$k.xlsx.1" cpu) | $(ratio "$x1" "${cpu[$k.inflate]:-}") x zlib inflate of the parts ($(f2 "${cpu[$k.inflate]:-}") s) | $(pair "$k.xlsx.2" wall) | | $(pair "$k.xlsx.$all" wall) | $(ratio "${wall[change.$k.xlsx.$all]:-}" "${wall[$k.inflate_all]:-}") x inflating all parts at once ($(f2 "${wall[$k.inflate_all]:-}") s; igzip $(f2 "${wall[$k.igzip_all]:-}") s) |"
  for j in csv5 big; do
    s=sort5 d=duck5 name="csv5 job (the same as 5 CSV)"
    [ $j = big ] && s=sortbig d=duckbig name="big CSV job (2,000,000 x 20)"
    echo "| $name | $(pair "$k.$j.1" cpu) | $(ratio "${cpu[change.$k.$j.1]:-}" "${cpu[$k.$s]:-}") x GNU sort -f ($(f2 "${cpu[$k.$s]:-}") s) | $(pair "$k.$j.2" wall) | $(ratio "${wall[change.$k.$j.2]:-}" "${wall[$k.$d.2]:-}") x DuckDB, 2 threads ($(f2 "${wall[$k.$d.2]:-}") s) | $(pair "$k.$j.$all" wall) | $(ratio "${wall[change.$k.$j.$all]:-}" "${wall[$k.$d.$all]:-}") x DuckDB, $all threads ($(f2 "${wall[$k.$d.$all]:-}") s) |"
  done
  echo "| big CSV peak, MB | ${peak[base.$k.big.1]:--} / ${peak[change.$k.big.1]:--} | | ${peak[base.$k.big.2]:--} / ${peak[change.$k.big.2]:--} | DuckDB ${peak[$k.duckbig.2]:--} | ${peak[base.$k.big.$all]:--} / ${peak[change.$k.big.$all]:--} | DuckDB ${peak[$k.duckbig.$all]:--} |"
  if [ -n "$has1" ]; then
    echo
    echo "One-core phases (job_phases, CPU s, base / change):"
    echo
    echo "| phase | xlsx job | csv5 job | big CSV job |"
    echo "|---|---|---|---|"
    for p in read clean place import zero-fill sort write; do
      echo "| $p | $(pair "$k.phases.xlsx.$p" cpu) | $(pair "$k.phases.csv5.$p" cpu) | $(pair "$k.phases.big.$p" cpu) |"
    done
  fi
  echo
  echo "| goal ($k data) | base | change | goal | change's verdict |"
  echo "|---|---|---|---|---|"
  if [ -n "$has1" ]; then
    for v in base change; do r_xlsx[$v]=$(ratio "${cpu[$v.$k.xlsx.1]:-}" "${cpu[$k.inflate]:-}"); done
    r=${r_xlsx[change]}
    echo "| xlsx job, one core / zlib inflate | ${r_xlsx[base]} | $r | <= 2.5 | $(verdict "$r" 2.5) |"
    r=$(ratio "${cpu[change.$k.phases.xlsx.read]:-}" "${cpu[$k.igzip]:-}")
    echo "| xlsx read phase, one core / igzip -d of the parts ($(f2 "${cpu[$k.igzip]:-}") s) | $(ratio "${cpu[base.$k.phases.xlsx.read]:-}" "${cpu[$k.igzip]:-}") | $r | <= 3 | $(verdict "$r" 3) |"
    for j in csv5 big; do
      s=sort5
      [ $j = big ] && s=sortbig
      r=$(ratio "${cpu[change.$k.$j.1]:-}" "${cpu[$k.$s]:-}")
      echo "| $j, one core / GNU sort -f | $(ratio "${cpu[base.$k.$j.1]:-}" "${cpu[$k.$s]:-}") | $r | <= 0.5 | $(verdict "$r" 0.5) |"
    done
    r=${cpu[change.$k.phases.xlsx.sort]:-}
    echo "| sort of the xlsx job's 1,000,000 rows by column 3, CPU s | $(f2 "${cpu[base.$k.phases.xlsx.sort]:-}") | $(f2 "$r") | <= 0.35 | $(verdict "${r:--}" 0.35) |"
    for v in base change; do ns[$v]=$(awk -v c="${cpu[$v.$k.phases.xlsx.clean]:-0}" 'BEGIN { printf "%.1f", c * 1e9 / 12e6 }'); done
    echo "| cleaning, ns a cell (xlsx job, 12,000,000 cells) | ${ns[base]} | ${ns[change]} | <= 15 | $(verdict "${ns[change]}" 15) |"
    r=$(awk -v m="${peak[change.$k.big.1]:-0}" 'BEGIN { printf "%.2f", m / 1024 }')
    echo "| big CSV peak, one core, GiB | $(awk -v m="${peak[base.$k.big.1]:-0}" 'BEGIN { printf "%.2f", m / 1024 }') | $r | <= 0.8 | $(verdict "$r" 0.8) |"
  fi
  if [ -n "$two" ]; then
    for j in csv5 big; do
      d=duck5
      [ $j = big ] && d=duckbig
      r=$(ratio "${wall[change.$k.$j.2]:-}" "${wall[$k.$d.2]:-}")
      echo "| $j, two cores / DuckDB, 2 threads | $(ratio "${wall[base.$k.$j.2]:-}" "${wall[$k.$d.2]:-}") | $r | <= 0.45 | $(verdict "$r" 0.45) |"
    done
  fi
  if [ -n "$hasall" ]; then
    r=$(ratio "${wall[change.$k.xlsx.$all]:-}" "${wall[$k.inflate_all]:-}")
    echo "| xlsx job, all cores / inflating all parts at once | $(ratio "${wall[base.$k.xlsx.$all]:-}" "${wall[$k.inflate_all]:-}") | $r | <= 1.4 | $(verdict "$r" 1.4) |"
    for j in csv5 big; do
      d=duck5
      [ $j = big ] && d=duckbig
      r=$(ratio "${wall[change.$k.$j.$all]:-}" "${wall[$k.$d.$all]:-}")
      echo "| $j, all cores / DuckDB, $all threads | $(ratio "${wall[base.$k.$j.$all]:-}" "${wall[$k.$d.$all]:-}") | $r | <= 0.45 | $(verdict "$r" 0.45) |"
    done
    r=$(awk -v m="${peak[change.$k.big.$all]:-0}" 'BEGIN { printf "%.2f", m / 1024 }')
    echo "| big CSV peak, all cores, GiB | $(awk -v m="${peak[base.$k.big.$all]:-0}" 'BEGIN { printf "%.2f", m / 1024 }') | $r | <= 0.8 | $(verdict "$r" 0.8) |"
  fi
done
# With WINDOW=1, the window against the command line on the same files and cores.
if [ -n "${WINDOW:-}" ]; then
  CORES="$cores_list" BUILD="$build" RUNS="$runs" "$root/bench/window/compare.sh" "$data/numeric"
fi
