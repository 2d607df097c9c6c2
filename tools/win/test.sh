#!/usr/bin/env bash
# Runs the Windows build's tests under wine64: every test and golden case of ctest, then checks
# that the programs import only DLLs every Windows has, and that the default output folder
# c:\temp is made when it is missing.
#   tools/win/test.sh [BUILD [JOBS]]     (BUILD: build-win/cli from tools/win/build.sh)
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
build=$(realpath "${1:-$root/build-win/cli}")
jobs=${2:-2}
export WINEPREFIX=${WINEPREFIX:-$build/wine}
wine=$root/tools/win/wine.sh

"$wine" --server-start
trap '"$wine" --server-stop 2>/dev/null || true' EXIT

echo "== Windows build: tests under wine =="
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

echo "== Windows build: imported DLLs =="
# The system's own DLLs (wine ships more, and some DLLs of other makers too: a program that
# needs one of those runs here and not on a fresh Windows).
system_dlls=" advapi32 bcrypt comctl32 comdlg32 crypt32 d3d9 d3d11 d3d12 dwmapi dwrite dxgi gdi32
  imm32 kernel32 msvcrt ntdll ole32 oleaut32 opengl32 setupapi shcore shell32 shlwapi user32
  userenv uxtheme version winmm winspool.drv ws2_32 wtsapi32 authz netapi32 mpr "
dll_check() {  # EXE...
  local bad=0
  for exe in "$@"; do
    while read -r dll; do
      local name
      name=$(echo "${dll%.dll}" | tr '[:upper:]' '[:lower:]')
      [ "$name" = "${dll,,}" ] && name=${dll,,}  # winspool.drv
      if [[ "$system_dlls" != *" $name "* ]]; then
        echo "$(basename "$exe") imports $dll, which Windows does not have" >&2
        bad=1
      fi
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
    echo "$(basename "$exe"): $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"
  done
  return $bad
}
mapfile -t programs < <(find "$build" -maxdepth 1 -name '*.exe' -o -maxdepth 1 -name '*.com' | sort)
[ ${#programs[@]} -gt 0 ]
dll_check "${programs[@]}"

echo "== Windows build: c:\\temp made when missing =="
temp_dir=$WINEPREFIX/drive_c/temp
rm -rf "$temp_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"; "$wine" --server-stop 2>/dev/null || true' EXIT
printf 'Konto;Name\r\n2;b\r\n1;a\r\n' >"$work/in.csv"
said=$(cd "$work" && LC_ALL=C.UTF-8 "$wine" "$build/acctsort.exe" import --sort 1 in.csv 2>&1)
echo "$said"
[ "$(printf '%s' "$said" | tail -1)" = 'c:\temp\list1.csv' ]
cmp <(printf ';;\r\n;1;2\r\n;Konto;Name\r\n;;\r\n;;\r\n;1;a\r\n;2;b\r\n') "$temp_dir/list1.csv" >/dev/null ||
  { echo "c:\\temp\\list1.csv is not the sorted table" >&2; exit 1; }
echo "Windows build: all checks passed"
