#!/usr/bin/env bash
# tools/fuzz.sh SECONDS: builds the reader's libFuzzer targets with clang in build-fuzz and runs
# each for SECONDS seconds on a copy of its seed corpus. Exits non-zero when one finds a crash,
# or a read whose heap peaks above three times its table plus 256 MB (ACCTSORT_FUZZ_HEAP_MB).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DACCTSORT_FUZZ=ON -DACCTSORT_TESTS=OFF -DACCTSORT_BENCH=OFF >/dev/null
targets=(fuzz_xlsx:xlsx fuzz_xlsx_sheet:sheet fuzz_csv:csv fuzz_xml_scanner:scanner fuzz_xls:xls fuzz_xlsb:xlsb fuzz_zip:xlsx
  fuzz_formula:formula)
names=()
for t in "${targets[@]}"; do names+=("${t%%:*}"); done
cmake --build build-fuzz -j "$(nproc)" --target "${names[@]}"

status=0
for t in "${targets[@]}"; do
  name=${t%%:*}
  seeds=workbook/fuzz/seeds/${t##*:}
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus" build-fuzz/artifacts
  echo "== $name (${seconds}s)"
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    "build-fuzz/workbook/fuzz/$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len=65536 -artifact_prefix=build-fuzz/artifacts/"$name"- "$corpus" "$seeds" \
    >"build-fuzz/$name.log" 2>&1; then
    echo "$name: crash or failure, see build-fuzz/$name.log and build-fuzz/artifacts/" >&2
    tail -30 "build-fuzz/$name.log" >&2
    status=1
  else
    grep -E "^#[0-9]+.*(DONE|pulse)" "build-fuzz/$name.log" | tail -1 || true
  fi
done
exit $status
