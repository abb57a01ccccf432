#!/usr/bin/env bash
# Prepares the emulated x86_64 guest in which the shipped 32-bit Windows
# program runs where this machine cannot run 32-bit code (scripts/guest.sh
# boots it). Everything in it comes from Debian's packages, from the mirror
# this machine's apt uses: a Debian system with Wine for both architectures,
# a virtual X screen and Debian's kernel (which runs 32-bit programs), as an
# ext4 image made without mounting anything; then, booted once, a ready Wine
# prefix of each kind the tests run in (32-bit, and 64-bit running the 32-bit
# program under WoW64).
#
# The result is cached in $ORLISTO_GUEST_CACHE (default ~/.cache/orlisto-guest)
# and reused while this recipe stays as it was: its mark `complete` holds the
# hash of this script and of scripts/windows-arch.sh and scripts/packages.sh,
# which make the prefixes; a changed recipe builds once more. Prints nothing
# but progress; fails on any error.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
source "$scripts/guest.sh"
source "$scripts/windows-arch.sh"

suite=bookworm
packages=(mount kmod wine wine32 wine64 xvfb xauth xdotool cmake linux-image-amd64)

recipe=$(cat "$0" "$scripts/windows-arch.sh" "$scripts/packages.sh" | sha256sum | cut -d' ' -f1)
if [ -f "$guest_cache/complete" ] && [ "$(head -n 1 "$guest_cache/complete")" = "$recipe" ]; then
  exit 0
fi

install_packages mmdebstrap qemu-system-x86 qemu-utils e2fsprogs

# The machine's own Debian entries of the guest's release, one line each, from
# both the one-line and the deb822 form.
host_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && sed -n 's/^deb \+\(\[[^]]*\] \+\)\?\([^ ]\+\) \+\([^ ]\+\) \+\(.*\)$/deb \2 \3 \4/p' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print "deb " u[i] " " s[j] " " components
        types = ""; enabled = ""; components = ""; nu = 0; ns = 0
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
      key == "Types" { types = $0 }
      key == "Enabled" { enabled = tolower($0) }
      key == "URIs" { nu = split($0, u, " ") }
      key == "Suites" { ns = split($0, s, " ") }
      key == "Components" { components = $0 }
      END { flush() }' "$file"
  done
}

build_image() {
  local root="$guest_cache/root" sources="$guest_cache/sources.list" size_mb
  host_sources | awk -v suite="$suite" '$3 == suite || index($3, suite "-") == 1' | sort -u >"$sources"
  if [ ! -s "$sources" ]; then
    echo "This machine's apt has no entry for Debian $suite, which the guest is made of" >&2
    exit 1
  fi
  echo "Guest: installing Debian $suite from $(awk '{print $2}' "$sources" | sort -u | tr '\n' ' ')"
  mmdebstrap --quiet --variant=apt --architectures=amd64,i386 --include="$(IFS=,; echo "${packages[*]}")" \
    --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
    --dpkgopt='path-exclude=/usr/share/locale/*' \
    "$suite" "$root" "$sources" >"$guest_cache/build.log" 2>&1 || { tail -n 40 "$guest_cache/build.log" >&2; exit 1; }
  cp "$root"/boot/vmlinuz-* "$guest_cache/vmlinuz"
  cp "$root"/boot/initrd.img-* "$guest_cache/initrd.img"
  install -m 755 /dev/stdin "$root/sbin/orlisto-guest-init" <<'EOF'
#!/bin/bash
# The guest's first and only process: mounts the job's folder, runs its
# script with the output in the job's log, leaves its exit status beside it
# and powers off.
# A UTF-8 locale, as Wine needs to spell every Windows file name on the disk.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
modprobe 9pnet_virtio
modprobe 9p
mkdir -p /job
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 job /job
status=0
bash /job/run.sh >/job/log 2>&1 || status=$?
echo "$status" >/job/status
sync
umount -a -t 9p
echo o >/proc/sysrq-trigger
sleep 60
EOF
  # Room for the prefixes, a copy of one for each test and the tests'
  # installs; the file stays sparse.
  size_mb=$(( $(du -sm "$root" | cut -f1) + 16384 ))
  rm -f "$guest_image"
  mke2fs -q -t ext4 -d "$root" "$guest_image" "${size_mb}M"
  rm -rf "$root"
}

# Each prefix made once, both at a time, in the image itself.
make_prefixes() {
  local job="$guest_cache/job"
  rm -rf "$job" && mkdir -p "$job"
  cp "$scripts/windows-arch.sh" "$scripts/packages.sh" "$job/"
  cat >"$job/run.sh" <<EOF
set -e
source /job/windows-arch.sh
mkdir -p $guest_prefixes
make_prefix() {
  ORLISTO_WINDOWS_ARCH=\$1 choose_windows_arch
  install_wine "/tmp/wine-\$1"
  use_wine_prefix "$guest_prefixes/\$2"
  wineserver -w
}
make_prefix i686 win32 & win32=\$!
make_prefix x86_64 wow64 & wow64=\$!
wait \$win32
wait \$wow64
EOF
  echo "Guest: making its Wine prefixes"
  boot_guest "$job" "$guest_image" raw 1200 || { cat "$job/log" >&2; exit 1; }
  rm -rf "$job"
}

rm -rf "$guest_cache"
mkdir -p "$guest_cache"
start=$SECONDS
build_image
echo "Guest: image made in $(( SECONDS - start )) s"
make_prefixes
echo "Guest: ready in $(( SECONDS - start )) s ($(du -sh "$guest_image" | cut -f1) on disk)"
echo "$recipe" >"$guest_cache/complete"
