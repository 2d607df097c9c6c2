#!/usr/bin/env bash
# Cross-builds the window for 64-bit Windows against Qt's base module built from Debian's source:
# BUILD/acctsort.exe (the window, no console), BUILD/acctsort.com (the command line) and
# BUILD/grid-gallery.exe.
#   tools/win/build-window.sh [BUILD [JOBS]]     (BUILD: build-win/window, JOBS: 2)
# Builds what is missing first: the libraries (tools/win/build-deps.sh, into build-win/deps or
# ACCTSORT_WIN_PREFIX) and Qt (tools/win/build-qt.sh, into build-win/qt or ACCTSORT_WIN_QT;
# about 27 minutes on two cores the first time).
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
build=$(realpath -m "${1:-$root/build-win/window}")
jobs=${2:-2}
export ACCTSORT_WIN_PREFIX=${ACCTSORT_WIN_PREFIX:-$root/build-win/deps}
export ACCTSORT_WIN_QT=${ACCTSORT_WIN_QT:-$root/build-win/qt}

"$root/tools/win/setup.sh"
"$root/tools/win/build-deps.sh" "$ACCTSORT_WIN_PREFIX" "$jobs"
"$root/tools/win/build-qt.sh" "$ACCTSORT_WIN_QT" "$jobs"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/tools/win/toolchain.cmake" \
  -DACCTSORT_WIN_PREFIX="$ACCTSORT_WIN_PREFIX" -DACCTSORT_WIN_QT="$ACCTSORT_WIN_QT" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DACCTSORT_TESTS=OFF -DACCTSORT_BENCH=OFF -DACCTSORT_WERROR=ON \
  >/dev/null
cmake --build "$build" -j "$jobs" --target acctsort acctsort_console grid-gallery
