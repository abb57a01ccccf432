#!/usr/bin/env bash
# Runs the click-through test program on a virtual X screen, in a fresh Wine
# prefix with a Wine desktop of its own (so the windows have their frames, as
# on Windows); the program keeps a screenshot of every page in the folder
# SCREENSHOTS. Usage: click-through.sh PROGRAM SCREENSHOTS
# The prefix has the architecture (WINEARCH), the `wine` command and Wine's
# settings (WINEDLLOVERRIDES) that scripts/test.sh chose for this machine.
# ORLISTO_WINE_PREFIX_TEMPLATE may name a ready prefix of that kind, copied
# instead of making one (which takes minutes in an emulated machine).
set -euo pipefail
program=$1 screenshots=$2
if [ -z "${WINEARCH:-}" ]; then
  echo "WINEARCH is not set: run the Windows tests through scripts/test.sh" >&2
  exit 1
fi

home=$(mktemp -d)
export WINEPREFIX="$home/prefix"
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT

[ -z "${ORLISTO_WINE_PREFIX_TEMPLATE:-}" ] || cp -a "$ORLISTO_WINE_PREFIX_TEMPLATE" "$WINEPREFIX"
rm -rf "$screenshots"
mkdir -p "$screenshots"
export ORLISTO_SCREENSHOTS="Z:$(cd "$screenshots" && pwd)"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -e
  wine wineboot -i >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d 800x600 /f >/dev/null 2>&1
  wineserver -w
  status=0
  wine "$0" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status
' "$program"
