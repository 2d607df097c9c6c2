#!/usr/bin/env bash
# Installs the Debian packages the Windows build needs (cross compilers, wine, nsis) and the
# deb-src lines that let tools/win/build-deps.sh fetch the libraries' sources with apt-get
# source. Does nothing when all of it is there already. Extra packages: setup.sh PACKAGE...
set -euo pipefail
cd "$(dirname "$0")/../.."
./tools/setup.sh

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev nasm icu-devtools libgtest-dev
  wine64 nsis zip
  "$@"
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# Source lines for the archives the deb lines name, in a file of their own.
sources=/etc/apt/sources.list.d/acctsort-deb-src.sources
updated=0
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$sources" >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee "${sources%.sources}.list" >/dev/null
  fi
  $sudo apt-get update -qq
  updated=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "win/setup: installing ${missing[*]}" >&2
[ $updated -eq 1 ] || $sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
