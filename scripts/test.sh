#!/usr/bin/env bash
# Builds everything and runs every test: the native suite, each fuzz target
# for a bounded time, then the Windows program's suite under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset native
cmake --build --preset native
ctest --preset native

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

# The Windows build: cross dependencies (cached), setup.exe and the tests,
# run in a Wine prefix made fresh for this run in a temporary folder.
bash scripts/cross-deps.sh
cmake --preset windows
cmake --build --preset windows
wine_home=$(mktemp -d)
export WINEPREFIX="$wine_home/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$wine_home"' EXIT
wineboot -i >/dev/null 2>&1
ctest --preset windows
