#!/usr/bin/env bash
# Builds the sample distribution and runs the setup program from it.
# The Windows namespace lives in $ORLISTO_WINROOT (default ~/.local/share/orlisto-winroot).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset native >/dev/null
cmake --build --preset native
exec build/native/dist/setup.exe "$@"
