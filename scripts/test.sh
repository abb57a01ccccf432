#!/usr/bin/env bash
# Builds everything and runs every test: the native suite, each fuzz target
# for a bounded time, the install tests under ThreadSanitizer, then the
# Windows program's suite under Wine, on the architecture this machine can run
# (scripts/windows-arch.sh says which, and ORLISTO_WINDOWS_ARCH=i686 or x86_64
# forces it).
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

# The shipped 32-bit Windows program is built on every machine, with the tests
# that run it. Where they cannot run here, the x86_64 build's suite runs them in
# an emulated machine (scripts/guest.sh), prepared before the suite starts.
source scripts/windows-arch.sh
choose_windows_arch
bash scripts/cross-deps.sh i686
cmake --preset windows -DORLISTO_TESTS=ON
preset=windows
if [ "$ORLISTO_WINDOWS_ARCH" = i686 ]; then
  cmake --build --preset windows
else
  # The distribution, and the two test programs the emulated machine runs.
  cmake --build --preset windows --target orlisto_checksums win32_round_trip_tests win32_click_through
  preset=windows-x64
  bash scripts/cross-deps.sh x86_64
  bash scripts/guest-image.sh
  cmake --preset "$preset"
  cmake --build --preset "$preset"
fi

# The tests run in a Wine prefix made fresh for this run in a temporary folder.
wine_home=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$wine_home"' EXIT
install_wine "$wine_home/bin"
use_wine_prefix "$wine_home/prefix"
ctest --preset "$preset"
echo "Windows suite ran on $ORLISTO_WINDOWS_ARCH ($WINEARCH Wine)"
[ "$preset" = windows ] || echo "The shipped 32-bit build's round trip and click-through ran in the emulated guest"
