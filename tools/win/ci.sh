#!/usr/bin/env bash
# CI's Windows stage: cross-builds the libraries and the command line, runs every headless test
# and golden case under wine64 and checks the imported DLLs (tools/win/test.sh), then checks
# that every source of the window compiles for Windows against Qt's configured headers. The full
# Qt build (about 27 minutes on two cores) stays out of it. Prints the time of each step.
#   tools/win/ci.sh [JOBS]
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
jobs=${1:-$(nproc)}
cd "$root"
start=$SECONDS
step() {
  local t=$SECONDS
  "$@"
  echo "windows stage: $(basename "$1") $((SECONDS - t)) s" >&2
}
# Only sources named after the platform ask which system they are built for.
if git ls-files '*.cpp' '*.h' '*.c' | grep -v platform | xargs grep -ln '_WIN32'; then
  echo "windows stage: _WIN32 outside the platform files (above)" >&2
  exit 1
fi
step tools/win/build.sh build-win/cli "$jobs"
step tools/win/test.sh build-win/cli "$jobs"
step tools/win/check-window-sources.sh build-win/qt "$jobs"
echo "windows stage: $((SECONDS - start)) s on $jobs cores" >&2
