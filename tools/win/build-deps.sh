#!/usr/bin/env bash
# Cross-builds the libraries acctsort links (libzip, expat, ISA-L, ICU, Nettle, GoogleTest) for 64-bit
# Windows from Debian's own source packages, as static archives with pkg-config files.
#   tools/win/build-deps.sh [PREFIX [JOBS]]    (PREFIX: build-win/deps, JOBS: 2)
# Skips the work when PREFIX was built by this same script. zlib is Debian's libz-mingw-w64-dev.
# Run tools/win/setup.sh first. Prints the seconds each step took.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
prefix=$(realpath -m "${1:-$root/build-win/deps}")
jobs=${2:-2}
work=$prefix.work
toolchain=$here/toolchain.cmake
stamp=$prefix/.built-by
cross=x86_64-w64-mingw32 mingw=/usr/x86_64-w64-mingw32

script_sum=$(cat "$0" "$toolchain" | sha256sum | cut -c1-16)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$script_sum" ]; then
  echo "build-deps: $prefix is up to date" >&2
  exit 0
fi
rm -rf "$prefix" "$work"
mkdir -p "$work/src" "$prefix/lib/pkgconfig" "$prefix/include"
export ACCTSORT_WIN_PREFIX=$prefix

trap 'echo "build-deps: failed, logs in $work" >&2' ERR
step() {
  local t=$SECONDS
  "$@"
  echo "build-deps: $1 $((SECONDS - t)) s" >&2
}

fetch_sources() {
  cd "$work/src"
  for pkg in libzip libisal icu expat nettle; do
    apt-get source -qq --download-only "$pkg" >"$work/fetch-$pkg.log" 2>&1 && continue
    # The index can name a revision the archive no longer carries: take the newest that is.
    local ok=0
    for v in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV); do
      if apt-get source -qq --download-only "$pkg=$v" >>"$work/fetch-$pkg.log" 2>&1; then ok=1; break; fi
    done
    test $ok -eq 1
  done
  # Unpacked with Debian's patches applied.
  for dsc in *.dsc; do dpkg-source -x "$dsc" >>"$work/unpack.log" 2>&1; done
  ls -d libzip-*/ libisal-*/ icu-*/ expat-*/ nettle-*/ >/dev/null
  cd "$root"
}

src_of() { ls -d "$work"/src/"$1"-*/ | head -1; }

cmake_dep() {  # NAME SOURCE CMAKE-ARGS...
  local name=$1 src=$2
  shift 2
  cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$work/$name-configure.log" 2>&1
  cmake --build "$work/build-$name" -j "$jobs" >"$work/$name-build.log" 2>&1
  cmake --install "$work/build-$name" >"$work/$name-install.log" 2>&1
}

libzip() {
  cmake_dep libzip "$(src_of libzip)" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF -DZLIB_LIBRARY=$mingw/lib/libz.a -DZLIB_INCLUDE_DIR=$mingw/include
  # A static libzip needs its own dependencies on every link line.
  sed -i 's/^Libs: *-L${libdir} -lzip$/Libs: -L${libdir} -lzip -lz -lbcrypt -ladvapi32/' \
    "$prefix/lib/pkgconfig/libzip.pc"
  grep -q -- '-lbcrypt' "$prefix/lib/pkgconfig/libzip.pc"
}

expat() {
  local src
  src=$(src_of expat)expat
  # Debian's security patches test "#if XML_DTD == 1"; only the autotools build gives these
  # macros a value.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/; s/^#cmakedefine XML_NS$/#cmakedefine XML_NS 1/' \
    "$src/expat_config.h.cmake"
  cmake_dep expat "$src" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
  sed -i 's/^Cflags: -I${includedir}$/Cflags: -I${includedir} -DXML_STATIC/' "$prefix/lib/pkgconfig/expat.pc"
  grep -q -- '-DXML_STATIC' "$prefix/lib/pkgconfig/expat.pc"
}

isal() {
  local build=$work/build-isal
  cp -r "$(src_of libisal)" "$build"
  make -C "$build" -f Makefile.unx -j "$jobs" arch=mingw AS=nasm CC=$cross-gcc-posix \
    AR=$cross-gcc-ar-posix lib >"$work/isal-build.log" 2>&1
  mkdir -p "$prefix/include/isa-l"
  cp "$build"/include/*.h "$prefix/include/isa-l/"
  cp "$build/bin/isa-l.a" "$prefix/lib/libisal.a"
  cat >"$prefix/lib/pkgconfig/libisal.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libisal
Description: Intelligent Storage Acceleration Library
Version: $(src_of libisal | sed 's|.*/libisal-\([0-9.]*\)/|\1|')
Libs: -L\${libdir} -lisal
Cflags: -I\${includedir}
PC
}

icu() {
  local src build=$work/build-icu host=$work/icu-host
  src=$(src_of icu)source
  # Cross-building ICU runs ICU's own tools on this machine to package its data. Debian's
  # icu-devtools are those tools at the same version and stand in for a native ICU build.
  mkdir -p "$host/bin" "$host/config" "$build"
  for tool in icupkg pkgdata genccode gencmn genrb gencnval makeconv genbrk gencfu gendict \
      gennorm2 gensprep; do
    for dir in /usr/bin /usr/sbin; do
      if [ -x "$dir/$tool" ]; then ln -sf "$dir/$tool" "$host/bin/$tool"; fi
    done
  done
  local version
  version=$(icuinfo 2>/dev/null | sed -n 's/.*"version">\([0-9.]*\)<.*/\1/p')
  test -n "$version"
  printf '%s\n' "CROSS_ICU_VERSION=$version" 'TOOLEXEEXT=' 'TOOLBINDIR=$(cross_buildroot)/bin' \
    'TOOLLIBDIR=' 'INVOKE=' 'PKGDATA_INVOKE=' >"$host/config/icucross.mk"
  printf '%s\n' "CURR_FULL_DIR?=\$(shell pwd | sed 's/ /\\\\ /g')" >"$host/config/icucross.inc"
  (cd "$build" &&
    CC=$cross-gcc-posix CXX=$cross-g++-posix CPPFLAGS=-DU_STATIC_IMPLEMENTATION \
      "$src/configure" --host=x86_64-w64-mingw32 --with-cross-build="$host" --prefix="$prefix" \
      --enable-static --disable-shared --disable-tests --disable-samples --disable-extras \
      --disable-layoutex --disable-icuio --disable-tools --with-data-packaging=static \
      >"$work/icu-configure.log" 2>&1
    make -j "$jobs" >"$work/icu-build.log" 2>&1
    mkdir -p "$prefix/bin"
    make install >"$work/icu-install.log" 2>&1)
  # The static data archive lands in bin/ (a stub sits in lib/), and the .pc files name the
  # shared libraries and lack the static define.
  mv "$prefix/bin/sicudt.a" "$prefix/lib/libsicudt.a"
  sed -i 's/^Libs: -L${libdir} -licuuc -licudt$/Libs: -L${libdir} -lsicuuc -lsicudt/;
          s/^Cflags: -I${includedir}$/Cflags: -I${includedir} -DU_STATIC_IMPLEMENTATION/' \
    "$prefix/lib/pkgconfig/icu-uc.pc"
  sed -i 's/^Libs: -licuin$/Libs: -lsicuin/' "$prefix/lib/pkgconfig/icu-i18n.pc"
  grep -q -- '-lsicudt' "$prefix/lib/pkgconfig/icu-uc.pc" &&
    grep -q -- '-lsicuin' "$prefix/lib/pkgconfig/icu-i18n.pc"
}

nettle() {
  # Its ciphers and hashes only: the public-key half needs GMP, which nothing here uses.
  local build=$work/build-nettle
  mkdir -p "$build"
  # The library alone, in C (its assembly needs m4); Debian's patches touch configure.ac, which
  # make would otherwise regenerate with autoconf.
  (cd "$build" &&
    "$(src_of nettle)configure" --host=$cross CC=$cross-gcc-posix --prefix="$prefix" \
      --libdir="$prefix/lib" --enable-static --disable-shared --disable-public-key \
      --disable-assembler --disable-documentation --disable-openssl \
      >"$work/nettle-configure.log" 2>&1
    make -j "$jobs" AUTOCONF=: AUTOHEADER=: libnettle.a >"$work/nettle-build.log" 2>&1
    make AUTOCONF=: AUTOHEADER=: install-headers install-static install-pkgconfig \
      >"$work/nettle-install.log" 2>&1)
  test -f "$prefix/lib/pkgconfig/nettle.pc"
}

gtest() {
  cmake_dep gtest /usr/src/googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
}

step fetch_sources
step libzip
step expat
step isal
step icu
step nettle
step gtest
rm -rf "$work"
echo "$script_sum" >"$stamp"
