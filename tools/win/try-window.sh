#!/usr/bin/env bash
# Tries the Windows window under wine64 on a virtual screen (Xvfb + openbox), driven by xdotool:
# Open (two workbooks typed into the file dialog), Impl./Concatenate, Check and Sort, Download,
# Clear List, Open, Merge, Close. Checks the files Download and Merge write and that Close ends
# the program, and saves a picture of the window after the sort.
#   tools/win/try-window.sh [BUILD [PICTURE]]   (BUILD: build-win/window, PICTURE: BUILD/window.png)
# Installs openbox, xdotool and netpbm besides the build's packages. Wine paints its dialogs only into their own
# windows, so a picture of the whole screen shows them black; each is read by its own capture.
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
build=$(realpath "${1:-$root/build-win/window}")
picture=$(realpath -m "${2:-$build/window.png}")
"$root/tools/win/setup.sh" openbox xdotool netpbm
work=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$build/wine} WINEDEBUG=-all DISPLAY=:${ACCTSORT_DISPLAY:-87}
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "try-window: $*" >&2
  exit 1
}

Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 2
openbox >/dev/null 2>&1 &
pids+=($!)
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1

mkdir -p "$work/in" "$work/out"
cp "$root/tests/data/core/book1.xlsx" "$root/tests/data/core/book2.xlsx" "$work/in/"
windows_path() { echo "Z:${1//\//\\}"; }
/usr/lib/wine/wine64 "$build/acctsort.exe" --output-dir "$(windows_path "$work/out")" \
  >"$work/window.log" 2>&1 &
window_pid=$!
pids+=($window_pid)

wait_for() {  # NAME: the id of the visible window of that name, within 30 s
  local id
  for _ in $(seq 60); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.5
  done
  fail "no window \"$1\""
}
main=$(wait_for "EXCEL: Import and Sort of Account Data")
sleep 2
click() {  # X Y within the window's client area, as the form places its buttons
  xdotool mousemove --window "$main" "$1" "$2" click 1
  sleep 2
}
answer_box() {  # the message box's text, then OK
  local box
  box=$(wait_for "^Import and Sort of Account Data$")
  xwd -id "$box" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$work/box.png"
  xdotool key Return
  sleep 1
}
open_books() {
  click 48 28
  sleep 2
  xdotool type --delay 20 "\"$(windows_path "$work/in/book1.xlsx")\" \"$(windows_path "$work/in/book2.xlsx")\""
  xdotool key Return
  sleep 2
}

open_books
click 454 28     # Impl./Concatenate
sleep 2
click 1224 68    # Check and Sort
sleep 2
xdotool mousemove 1590 990
geometry=$(xdotool getwindowgeometry --shell "$main")
eval "$geometry"
# The frame openbox draws: 4 pixels at the sides, a title bar of 21 above the client area.
xwd -root -silent | xwdtopnm 2>/dev/null |
  pnmcut -left $((X - 4)) -top $((Y - 42)) -width $((WIDTH + 8)) -height $((HEIGHT + 26)) |
  pnmtopng -compression 9 >"$picture"

click 1224 583   # Download
answer_box
[ -s "$work/out/list1.csv" ] || fail "Download wrote no list1.csv"
click 48 228     # Clear List
open_books
click 454 580    # Merge
answer_box
[ -s "$work/out/mergefile.txt" ] || fail "Merge wrote no mergefile.txt"
grep -q "Müller Krämer" "$work/out/mergefile.txt" || fail "mergefile.txt lost the umlauts"

click 1224 644   # Close, then Yes
wait_for "Question" >/dev/null
xdotool key Return
for _ in $(seq 20); do
  kill -0 "$window_pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$window_pid" 2>/dev/null && fail "Close answered Yes left the program running"
echo "try-window: Open, Impl./Concatenate, Check and Sort, Download, Clear List, Merge and Close work; $picture" >&2
