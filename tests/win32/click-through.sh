#!/usr/bin/env bash
# Runs the click-through test program on a virtual X screen, in a fresh Wine
# prefix with a Wine desktop of its own (so the windows have their frames, as
# on Windows); the program keeps a screenshot of every page in the folder
# SCREENSHOTS/PASS. Usage: click-through.sh PROGRAM SCREENSHOTS
#
# It runs in passes, each at a DPI of the prefix (its LogPixels), with the
# mouse or with the keyboard only. ORLISTO_CLICK_PASSES picks them, by
# default "mouse:96 keyboard:144 mouse:192"; a slower runner may name one.
# The prefix has the architecture (WINEARCH), the `wine` command and Wine's
# settings (WINEDLLOVERRIDES) that scripts/test.sh chose for this machine.
# ORLISTO_WINE_PREFIX_TEMPLATE may name a ready prefix of that kind, copied
# instead of making one (which takes minutes in an emulated machine).
set -euo pipefail
program=$1 screenshots=$2
passes=${ORLISTO_CLICK_PASSES:-mouse:96 keyboard:144 mouse:192}
if [ -z "${WINEARCH:-}" ]; then
  echo "WINEARCH is not set: run the Windows tests through scripts/test.sh" >&2
  exit 1
fi
for pass in $passes; do
  case "$pass" in
    mouse:[0-9]* | keyboard:[0-9]*) ;;
    *) echo "a pass is mouse:DPI or keyboard:DPI, not '$pass'" >&2; exit 2 ;;
  esac
done

home=$(mktemp -d)
export WINEPREFIX="$home/prefix"
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT

[ -z "${ORLISTO_WINE_PREFIX_TEMPLATE:-}" ] || cp -a "$ORLISTO_WINE_PREFIX_TEMPLATE" "$WINEPREFIX"
rm -rf "$screenshots"
# The window at 200 % is 1120 x 620 pixels inside its frame.
xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
  set -e
  program=$1 screenshots=$2 passes=$3
  wine wineboot -i >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d 1360x960 /f >/dev/null 2>&1
  status=0
  for pass in $passes; do
    kind=${pass%%:*} dpi=${pass#*:}
    echo "== click-through with the $kind at $dpi DPI"
    # Every program of the prefix reads the DPI when it starts: the desktop too.
    wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
    mkdir -p "$screenshots/$kind-$dpi"
    case $kind in
      mouse) tests="ClickThrough.*Mouse*:ClickThrough.*Dpi*:ClickThrough.WithoutItsArchive*" ;;
      keyboard) tests="ClickThrough.*Keyboard*" ;;
    esac
    ORLISTO_DPI=$dpi ORLISTO_SCREENSHOTS="Z:$(cd "$screenshots/$kind-$dpi" && pwd)" \
      wine "$program" --gtest_filter="$tests" || status=1
  done
  wineserver -k 2>/dev/null || true
  exit $status
' click-through "$program" "$screenshots" "$passes"
