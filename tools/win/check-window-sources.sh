#!/usr/bin/env bash
# Checks that every source of the window (toolkit, grids, app, gallery) compiles for 64-bit
# Windows, with -fsyntax-only against the headers that configuring Qt's base module generates
# (tools/win/build-qt.sh --headers: under a minute, no Qt build). Exits non-zero on any error.
#   tools/win/check-window-sources.sh [QT-PREFIX [JOBS]]   (QT-PREFIX: build-win/qt, JOBS: 2)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
prefix=$(realpath -m "${1:-$root/build-win/qt}")
jobs=${2:-2}

t=$SECONDS
"$here/build-qt.sh" --headers "$prefix" "$jobs"
qt=$prefix.work/build/include
src=$(ls -d "$prefix".work/src/qt6-base-*/ | head -1)

flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE
  -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB
  -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets" -I"$src/mkspecs/win32-g++")
for dir in cells threads workbook core cli toolkit toolkit/types toolkit/controls grids app \
  gallery; do
  flags+=(-I"$root/$dir")
done

cd "$root"
sources=(toolkit/*.cpp toolkit/controls/*.cpp grids/*.cpp app/*.cpp gallery/*.cpp)
printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -I{} x86_64-w64-mingw32-g++-posix "${flags[@]}" {}
echo "check-window-sources: ${#sources[@]} sources compile for Windows ($((SECONDS - t)) s)" >&2
