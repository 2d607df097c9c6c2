#!/usr/bin/env bash
# Builds the Windows installer: build-win/acctsort-VERSION-setup.exe, with the window, the command
# line, a Start-menu entry, an uninstaller and (on request) the PATH entry.
#   tools/win/installer.sh [JOBS]     (JOBS: 2)
# Builds what is missing first: the libraries, Qt's base module (about 27 minutes on two cores
# the first time) and the window with acctsort.com (tools/win/build-window.sh).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
jobs=${1:-2}
build=$root/build-win/window

"$here/build-window.sh" "$build" "$jobs"
version=$(sed -n 's/^project(acctsort VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
numbers=$(echo "$version.0.0.0" | cut -d. -f1-4)
docs=$root/build-win/installer
mkdir -p "$docs"
# The README in the installed folder, with Windows line ends.
sed 's/$/\r/' "$here/README.txt" >"$docs/README.txt"
out=$root/build-win/acctsort-$version-setup.exe
makensis -V2 -DVERSION="$version" -DVERSION_NUMBERS="$numbers" -DBUILD="$build" -DDOCS="$docs" \
  -DICON="$build/app/acctsort.ico" -DOUTFILE="$out" "$here/installer.nsi"
echo "$out"
