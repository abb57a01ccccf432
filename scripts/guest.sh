#!/usr/bin/env bash
# Runs the shipped 32-bit Windows program's own tests in an emulated x86_64
# guest (QEMU), for machines that cannot run 32-bit code themselves: the
# install and uninstall round trip and the click-through of the wizard, each
# under 32-bit Wine and under 64-bit Wine running the 32-bit program (WoW64),
# by ctest inside the guest. The guest is the one scripts/guest-image.sh
# prepares (run first when it is not ready), booted over a throw-away overlay.
# The files the tests need are copied onto its own disk at their paths here,
# so the paths built into the test programs hold there too (run from the
# shared folder, a program's code loaded partly as zeros under Wine).
# Usage: guest.sh test BUILD   (BUILD: the 32-bit build, made with its tests)
# Prints the guest's ctest output; exits with its status. The click-through's
# screenshots are kept in BUILD/guest-click-through-screenshots.
set -euo pipefail

guest_cache="${ORLISTO_GUEST_CACHE:-$HOME/.cache/orlisto-guest}"
guest_image="$guest_cache/disk.img"
guest_prefixes=/opt/orlisto/prefixes

# boot_guest JOB DISK FORMAT SECONDS: boots the guest on DISK, which runs
# JOB/run.sh with JOB shared as /job; fails when the script fails, or when the
# guest does not finish within SECONDS. JOB/log holds the script's output,
# JOB/console.log the guest's console.
boot_guest() {
  local job=$1 disk=$2 format=$3 seconds=$4 status
  rm -f "$job/status"
  # TCG faults on Wine's return to user mode with SMAP on: the CPU model drops it.
  timeout "$seconds" qemu-system-x86_64 -accel tcg -cpu max,-smap -m 4G -smp 2 \
    -nodefaults -display none -no-reboot -serial "file:$job/console.log" \
    -kernel "$guest_cache/vmlinuz" -initrd "$guest_cache/initrd.img" \
    -append "console=ttyS0 root=/dev/vda rw quiet init=/sbin/orlisto-guest-init" \
    -drive "file=$disk,format=$format,if=virtio" \
    -virtfs "local,path=$job,mount_tag=job,security_model=none,id=job" || status=$?
  if [ ! -f "$job/status" ]; then
    if [ "${status:-0}" -eq 124 ]; then echo "The guest did not finish within $seconds s" >&2
    else echo "The guest ended without finishing its job" >&2; fi
    tail -n 30 "$job/console.log" >&2
    return 1
  fi
  return "$(cat "$job/status")"
}

# Copies what the guest's tests read into JOB/root, at their paths here: the
# distribution and the files it was made from, the two test programs and the
# scripts that run them.
stage_files() {
  local job=$1 source=$2 build=$3 secrets
  secrets=$(sed -n 's/^ORLISTO_SECRETS_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
  mkdir -p "$job/root"
  # From inside the target: cp -a --parents mistakes the parents' attributes otherwise.
  (cd "$job/root" && cp -a --parents -t . "$build/dist" "$build/product-files" "$secrets" \
    "$build/tests/win32/win32_round_trip_tests.exe" "$build/tests/win32/win32_click_through.exe" \
    "$source/product/manifest.txt" "$source/cmake/wine-test.sh" "$source/tests/win32/click-through.sh" \
    "$source/scripts/windows-arch.sh" "$source/scripts/packages.sh")
}

# The guest's ctest project: each test in a copy of the ready prefix of its
# kind, made for it alone.
write_guest_tests() {
  local job=$1 source=$2 build=$3 kind programs="$3/tests/win32"
  mkdir -p "$job/ctest"
  cat >"$job/in-prefix.sh" <<EOF
# Usage: in-prefix.sh KIND COMMAND...: runs COMMAND with Wine of that kind in a prefix of its own.
set -e
kind=\$1; shift
source "$source/scripts/windows-arch.sh"
case "\$kind" in
  win32) ORLISTO_WINDOWS_ARCH=i686 ;;
  wow64) ORLISTO_WINDOWS_ARCH=x86_64 ;;
esac
choose_windows_arch >/dev/null
export TMPDIR=/var/tmp
home=\$(mktemp -d)
install_wine "\$home/bin"
cp -a "$guest_prefixes/\$kind" "\$home/prefix"
use_wine_prefix "\$home/prefix"
export ORLISTO_WINE_PREFIX_TEMPLATE="$guest_prefixes/\$kind"
exec "\$@"
EOF
  # One pass of the click-through a prefix, under emulation: the mouse's
  # under 32-bit Wine, the keyboard's at 150 % under WoW64.
  for pass in win32=mouse:96 wow64=keyboard:144; do
    kind=${pass%%=*}
    cat >>"$job/ctest/CTestTestfile.cmake" <<EOF
add_test(round_trip.$kind bash /job/in-prefix.sh $kind "$source/cmake/wine-test.sh" "$programs/win32_round_trip_tests.exe")
add_test(click_through.$kind bash /job/in-prefix.sh $kind bash "$source/tests/win32/click-through.sh"
         "$programs/win32_click_through.exe" "/job/screenshots/$kind")
set_tests_properties(round_trip.$kind click_through.$kind PROPERTIES TIMEOUT 1500)
set_tests_properties(click_through.$kind PROPERTIES ENVIRONMENT "ORLISTO_CLICK_PASSES=${pass#*=}")
EOF
  done
}

run_guest_tests() {
  local build source status=0
  build=$(cd "$1" && pwd)
  if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "$build is not a build folder of the 32-bit Windows program" >&2
    return 2
  fi
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:[A-Z]*=//p' "$build/CMakeCache.txt")
  for program in win32_round_trip_tests win32_click_through; do
    if [ ! -f "$build/tests/win32/$program.exe" ]; then
      echo "$build has no $program.exe: configure it with -DORLISTO_TESTS=ON and build it" >&2
      return 1
    fi
  done
  bash "$(dirname "${BASH_SOURCE[0]}")/guest-image.sh"

  job=$(mktemp -d)  # not local: the trap removes it on exit
  trap 'rm -rf "$job"' EXIT
  stage_files "$job" "$source" "$build"
  write_guest_tests "$job" "$source" "$build"
  printf 'cp -a /job/root/. /\nctest --test-dir /job/ctest -j2 --output-on-failure\n' >"$job/run.sh"
  qemu-img create -q -f qcow2 -b "$guest_image" -F raw "$job/overlay.qcow2"
  echo "Booting the guest: the shipped 32-bit build's round trip and click-through, under 32-bit Wine and WoW64"
  boot_guest "$job" "$job/overlay.qcow2" qcow2 2400 || status=$?
  cat "$job/log" 2>/dev/null || true
  rm -rf "$build/guest-click-through-screenshots"
  [ ! -d "$job/screenshots" ] || cp -r "$job/screenshots" "$build/guest-click-through-screenshots"
  return "$status"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    test) run_guest_tests "${2:?Usage: guest.sh test BUILD}" ;;
    *) echo "Usage: guest.sh test BUILD" >&2; exit 2 ;;
  esac
fi
