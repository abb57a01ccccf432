#!/bin/sh
# Runs a cross-built test program under Wine, in the prefix that
# scripts/test.sh made fresh for this run.
if [ -z "${WINEPREFIX:-}" ]; then
  echo "WINEPREFIX is not set: run the Windows tests through scripts/test.sh" >&2
  exit 1
fi
WINEDEBUG=-all exec wine "$@"
