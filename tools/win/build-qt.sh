#!/usr/bin/env bash
# Cross-builds Qt's base module 6.4.2 for 64-bit Windows from Debian's qt6-base source, static:
# Core, Gui, Widgets, Test and the windows and offscreen platform plugins.
#   tools/win/build-qt.sh [--headers] [PREFIX [JOBS]]   (PREFIX: build-win/qt, JOBS: 2)
# --headers stops after configuring, which generates the headers (under a minute):
# PREFIX.work/build/include then holds them. Without it, Qt is built and installed into PREFIX
# (about 27 minutes on two cores); a PREFIX built by this same script is kept.
# The host tools (moc, rcc, uic) are Debian's own of the same version, from qt6-base-dev-tools.
# Debian's source lacks the tablet sources (removed for their licence), so tablet events are off;
# OpenGL stays on, as 6.4.2's windows plugin does not compile without it.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
headers=0
if [ "${1:-}" = --headers ]; then
  headers=1
  shift
fi
prefix=$(realpath -m "${1:-$root/build-win/qt}")
jobs=${2:-2}
work=$prefix.work
stamp=$prefix/.built-by
version=6.4.2

script_sum=$(cat "$0" "$here/toolchain.cmake" | sha256sum | cut -c1-16)
if [ "$headers" -eq 0 ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$script_sum" ]; then
  echo "build-qt: $prefix is up to date" >&2
  exit 0
fi
"$here/setup.sh" >&2

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
case $host_version in
  "$version"+*) ;;
  *) echo "build-qt: the host tools are Qt $host_version, not $version" >&2; exit 1 ;;
esac

# The source, unpacked once with Debian's patches applied.
src=$(ls -d "$work"/src/qt6-base-"$version"*/ 2>/dev/null | head -1 || true)
if [ -z "$src" ]; then
  rm -rf "$work/src"
  mkdir -p "$work/src"
  (cd "$work/src" && apt-get source -qq "qt6-base=$host_version" >"$work/fetch.log" 2>&1) || {
    echo "build-qt: apt-get source qt6-base=$host_version failed, see $work/fetch.log" >&2
    exit 1
  }
  src=$(ls -d "$work"/src/qt6-base-"$version"*/ | head -1)
fi

build=$work/build
t=$SECONDS
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF -DFEATURE_testlib=ON -DFEATURE_xml=OFF \
  -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_tabletevent=OFF >"$work/configure.log" 2>&1 || {
  echo "build-qt: configure failed, see $work/configure.log" >&2
  exit 1
}
echo "build-qt: configure $((SECONDS - t)) s" >&2
[ "$headers" -eq 1 ] && exit 0

t=$SECONDS
cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 || {
  echo "build-qt: build failed, see $work/build.log" >&2
  exit 1
}
rm -rf "$prefix"
cmake --install "$build" >"$work/install.log" 2>&1
echo "$script_sum" >"$stamp"
echo "build-qt: build and install $((SECONDS - t)) s" >&2
