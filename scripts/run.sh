#!/usr/bin/env bash
# Builds the sample distribution, without the tests, and runs the setup
# program from it.
# The Windows namespace lives in $ORLISTO_WINROOT (default ~/.local/share/orlisto-winroot).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run
exec build/run/dist/setup.exe "$@"
