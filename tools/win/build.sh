#!/usr/bin/env bash
# Cross-builds the command line for 64-bit Windows, with its tests: build-win/cli/acctsort.exe.
#   tools/win/build.sh [BUILD [JOBS]]     (BUILD: build-win/cli, JOBS: 2)
# Installs what it needs (tools/win/setup.sh) and builds the libraries first when they are not
# there (tools/win/build-deps.sh, into build-win/deps or ACCTSORT_WIN_PREFIX).
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
build=$(realpath -m "${1:-$root/build-win/cli}")
jobs=${2:-2}
export ACCTSORT_WIN_PREFIX=${ACCTSORT_WIN_PREFIX:-$root/build-win/deps}

"$root/tools/win/setup.sh"
"$root/tools/win/build-deps.sh" "$ACCTSORT_WIN_PREFIX" "$jobs"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/tools/win/toolchain.cmake" \
  -DACCTSORT_WIN_PREFIX="$ACCTSORT_WIN_PREFIX" -DCMAKE_BUILD_TYPE=Release -DACCTSORT_WINDOW=OFF \
  -DACCTSORT_BENCH=OFF -DACCTSORT_WERROR=ON >/dev/null
# Test discovery runs each test program under wine: one wine folder for the build, and one
# server for all the runs.
export WINEPREFIX=${WINEPREFIX:-$build/wine}
wine=$root/tools/win/wine.sh
"$wine" --server-start
trap '"$wine" --server-stop 2>/dev/null || true' EXIT
cmake --build "$build" -j "$jobs"
