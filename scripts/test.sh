#!/usr/bin/env bash
# Builds everything and runs every test: the native suite, then each fuzz
# target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset native
cmake --build --preset native
ctest --preset native

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
