#!/usr/bin/env bash
# Prepares the Windows cross build for one architecture, i686 (the shipped
# 32-bit program, the default) or x86_64: installs MinGW-w64 from Debian, then
# builds Crypto++, zlib and libzip for ARCH-w64-mingw32 from Debian's source
# packages into a cache folder of that architecture outside the checkout
# ($ORLISTO_CROSS_CACHE, default ~/.cache/orlisto-cross, then ARCH). A complete
# cache is reused as it is when this script made it: its mark holds the hash of
# the script, of scripts/packages.sh, which it sources, and of the Crypto++
# source it adds, so a changed recipe builds once more. Prints nothing but
# progress; fails on any error.
# Usage: cross-deps.sh [i686|x86_64]
set -euo pipefail

arch=${1:-i686}
case "$arch" in
  i686 | x86_64) ;;
  *) echo "Unknown architecture '$arch': i686 or x86_64" >&2; exit 2 ;;
esac
host=$arch-w64-mingw32
cache="${ORLISTO_CROSS_CACHE:-$HOME/.cache/orlisto-cross}/$arch"
prefix="$cache/prefix"
jobs=2
scripts=$(cd "$(dirname "$0")" && pwd)
source "$scripts/packages.sh"

recipe=$(cat "$0" "$scripts/packages.sh" "$scripts/cryptopp-subset.cpp" | sha256sum | cut -d' ' -f1)
cache_ready=0
if [ -f "$cache/complete" ] && [ "$(head -n 1 "$cache/complete")" = "$recipe" ]; then
  cache_ready=1
fi

# apt-get source needs a deb-src entry; one is derived from the machine's
# own deb entries when there is none. Added before the packages are
# installed, so that one refresh of apt's lists serves both.
if [ "$cache_ready" -eq 0 ] && ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding deb-src entries for apt-get source"
  lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  deb822=(/etc/apt/sources.list.d/*.sources)
  sources=/etc/apt/sources.list.d/orlisto-deb-src
  for file in "${lists[@]}"; do
    if [ -f "$file" ]; then sed -n 's/^deb \(.*\)$/deb-src \1/p' "$file"; fi
  done | as_root tee "$sources.list" >/dev/null
  for file in "${deb822[@]}"; do
    if [ -f "$file" ]; then sed 's/^Types: *deb *$/Types: deb-src/' "$file"; echo; fi
  done | as_root tee "$sources.sources" >/dev/null
  update_package_lists
fi

install_packages mingw-w64 dpkg-dev cmake make libgtest-dev python3
[ "$cache_ready" -eq 0 ] || exit 0

rm -rf "$cache"
mkdir -p "$cache/src" "$prefix/lib/pkgconfig" "$prefix/include"
toolchain="$(dirname "$scripts")/cmake/mingw-w64-$arch.cmake"

# Runs a build step with its output in a log, shown only when the step fails.
quietly() {
  "$@" >>"$cache/build.log" 2>&1 || { tail -n 40 "$cache/build.log" >&2; exit 1; }
}

# Each source package unpacked into its own folder; prints that folder. When a
# mirror lacks the newest source (security updates), the release's own is taken.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
fetch() {
  local package=$1 folder
  (cd "$cache/src" && { apt-get source -qq "$package" >/dev/null 2>&1 ||
    { [ -n "$codename" ] && apt-get source -qq "$package/$codename" >/dev/null 2>&1; } ||
    apt-get source "$package" >&2; })
  folder=$(find "$cache/src" -maxdepth 1 -mindepth 1 -type d -iname "$2*" | head -n 1)
  [ -n "$folder" ] || { echo "No source of $package" >&2; exit 1; }
  echo "$folder"
}

echo "Building zlib for $host"
zlib=$(fetch zlib zlib-)
quietly bash -c "cd '$zlib' && for source in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
    inflate inftrees trees uncompr zutil; do $host-gcc -O2 -c \$source.c || exit 1; done && $host-ar rcs libz.a ./*.o"
install -m 644 "$zlib/libz.a" "$prefix/lib/"
install -m 644 "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"

echo "Building libzip for $host"
libzip=$(fetch libzip libzip-)
quietly cmake -S "$libzip" -B "$cache/build-libzip" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DORLISTO_CROSS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
quietly cmake --build "$cache/build-libzip" -j"$jobs"
quietly cmake --install "$cache/build-libzip"

# With its assembly and CPU-feature paths (AES-NI, SHA, SSE), chosen at run
# time. 32-bit Windows keeps the stack only 4-byte aligned where it calls the
# program back, so functions realign it for the SSE code. Each function in a
# section of its own, so that a program's link drops what it does not use.
# Only the sources of the algorithms the project uses and of what they call,
# with scripts/cryptopp-subset.cpp in place of dll.cpp and integer.cpp (it
# says why); without the big-number code, a parameter given as an int is
# never taken as a big number (CRYPTOPP_NO_ASSIGN_TO_INTEGER, which the
# programs built against the library are given too).
echo "Building Crypto++ for $host"
cryptopp=$(fetch libcrypto++ libcrypto++-)
cryptopp_flags="-DNDEBUG -DCRYPTOPP_NO_ASSIGN_TO_INTEGER -O2 -ffunction-sections -fdata-sections"
[ "$arch" = x86_64 ] || cryptopp_flags+=" -mstackrealign"
cryptopp_sources=(cryptlib cpu allocate misc algparam fips140 filters mqueue queue files basecode hex
  default des dessp hmac iterhash sha sha_simd md5 crc crc_simd rijndael rijndael_simd rdtables modes
  sse_simd hrtimer cryptopp-subset)
cp "$scripts/cryptopp-subset.cpp" "$cryptopp/"
quietly make -C "$cryptopp" -f GNUmakefile-cross CXX="$host-g++-posix" AR="$host-ar" RANLIB="$host-ranlib" \
  CXXFLAGS="$cryptopp_flags" LIBOBJS="${cryptopp_sources[*]/%/.o}" -j"$jobs" static
install -m 644 "$cryptopp/libcryptopp.a" "$prefix/lib/"
mkdir -p "$prefix/include/cryptopp"
install -m 644 "$cryptopp"/*.h "$prefix/include/cryptopp/"

# pkg-config files with the static link lines the project's build asks for.
cat >"$prefix/lib/pkgconfig/libcrypto++.pc" <<EOF
Name: libcrypto++
Description: Crypto++ for $host (static)
Version: ${cryptopp##*-}
Cflags: -I$prefix/include -DCRYPTOPP_NO_ASSIGN_TO_INTEGER
Libs: -L$prefix/lib -lcryptopp
EOF
cat >"$prefix/lib/pkgconfig/libzip.pc" <<EOF
Name: libzip
Description: libzip for $host (static, with zlib and Windows crypto)
Version: ${libzip##*-}
Cflags: -I$prefix/include
Libs: -L$prefix/lib -lzip -lz -lbcrypt -ladvapi32
EOF

rm -rf "$cache/src" "$cache/build-libzip"
printf '%s\n%s\n' "$recipe" "$(date -u)" >"$cache/complete"
echo "Cross dependencies ready in $prefix"
