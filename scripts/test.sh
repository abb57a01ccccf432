#!/usr/bin/env bash
# Builds everything and runs every test: the native suite, each fuzz target
# for a bounded time, the install tests under ThreadSanitizer, then the Windows program's suite under Wine, on the
# architecture this machine can run (scripts/windows-arch.sh says which, and
# ORLISTO_WINDOWS_ARCH=i686 or x86_64 forces it).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset native
cmake --build --preset native
ctest --preset native

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

# The install's threads under ThreadSanitizer.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

# The shipped 32-bit Windows program is built on every machine; its tests are
# built where they run.
source scripts/windows-arch.sh
choose_windows_arch
bash scripts/cross-deps.sh i686
if [ "$ORLISTO_WINDOWS_ARCH" = i686 ]; then
  preset=windows
  cmake --preset windows -DORLISTO_TESTS=ON
else
  preset=windows-x64
  cmake --preset windows -DORLISTO_TESTS=OFF
  bash scripts/cross-deps.sh x86_64
fi
cmake --build --preset windows
if [ "$preset" != windows ]; then
  cmake --preset "$preset"
  cmake --build --preset "$preset"
fi

# The tests run in a Wine prefix made fresh for this run in a temporary folder.
wine_home=$(mktemp -d)
install_wine "$wine_home/bin"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$wine_home"' EXIT
use_wine_prefix "$wine_home/prefix"
ctest --preset "$preset"
echo "Windows suite ran on $ORLISTO_WINDOWS_ARCH ($WINEARCH Wine)"
