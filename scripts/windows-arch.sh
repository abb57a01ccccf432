# Sourced by scripts/test.sh and the emulated machine's scripts: chooses the
# architecture the Windows suite runs on and prepares Wine for it.
#
# The shipped program is 32-bit, and its suite runs under 32-bit Wine where
# this machine executes 32-bit x86 programs. Some machines cannot (the kernel
# has IA32 emulation but the virtual machine does not run 32-bit code); there
# the same sources are built for x86_64 and run under 64-bit Wine.
# ORLISTO_WINDOWS_ARCH=i686 or x86_64 forces either choice.
#
# choose_windows_arch sets and exports ORLISTO_WINDOWS_ARCH and WINEARCH, and
# says which it chose and why. install_wine FOLDER installs Debian's Wine for
# that architecture and puts a `wine` command for it first on PATH, in FOLDER.
# use_wine_prefix FOLDER makes a fresh Wine prefix there and exports it with
# the settings every Windows test and the bench run under. Packages are
# installed by scripts/packages.sh, which lies beside this file wherever it is
# copied.

source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

# Runs the smallest 32-bit x86 Linux program there is: exit(0) through int 0x80.
runs_32bit_programs() {
  local probe status=0
  probe=$(mktemp)
  {
    # ELF header: 32-bit, little-endian, executable for the i386, entry 0x08048054.
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000'
    printf '\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000'
    printf '\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000'
    # One loadable segment of 93 bytes at 0x08048000, readable and executable.
    printf '\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010'
    printf '\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000'
    # mov eax, 1; xor ebx, ebx; int 0x80
    printf '\270\001\000\000\000\061\333\315\200'
  } >"$probe"
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return "$status"
}

choose_windows_arch() {
  local why
  case "${ORLISTO_WINDOWS_ARCH:-}" in
    i686 | x86_64) why="forced by ORLISTO_WINDOWS_ARCH" ;;
    "")
      if runs_32bit_programs; then
        ORLISTO_WINDOWS_ARCH=i686 why="this machine runs 32-bit programs"
      else
        ORLISTO_WINDOWS_ARCH=x86_64 why="this machine cannot run 32-bit programs"
      fi
      ;;
    *) echo "ORLISTO_WINDOWS_ARCH must be i686 or x86_64, not '$ORLISTO_WINDOWS_ARCH'" >&2; return 2 ;;
  esac
  if [ "$ORLISTO_WINDOWS_ARCH" = i686 ]; then
    WINEARCH=win32
    echo "Windows suite: the shipped 32-bit build under 32-bit Wine ($why)"
  else
    WINEARCH=win64
    echo "Windows suite: the x86_64 build under 64-bit Wine ($why);" \
         "the shipped 32-bit build runs in an emulated machine"
  fi
  export ORLISTO_WINDOWS_ARCH WINEARCH
}

install_wine() {
  local bin=$1 packages=()
  if [ "$ORLISTO_WINDOWS_ARCH" = i686 ]; then
    # Wine's 32-bit half needs the i386 architecture, and apt's lists of it.
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      as_root dpkg --add-architecture i386
      update_package_lists
    fi
    packages=(wine wine32:i386)
  else
    packages=(wine wine64)
  fi
  # A virtual X screen for the click-through of the wizard.
  install_packages "${packages[@]}" xvfb xauth

  # Debian's `wine` takes the 32-bit loader whenever it is installed; the
  # 64-bit loader must also be named as the loader of the processes it starts.
  mkdir -p "$bin"
  if [ "$ORLISTO_WINDOWS_ARCH" = i686 ]; then
    printf '#!/bin/sh\nexec /usr/lib/wine/wine "$@"\n' >"$bin/wine"
  else
    printf '#!/bin/sh\nWINELOADER=/usr/lib/wine/wine64 exec /usr/lib/wine/wine64 "$@"\n' >"$bin/wine"
  fi
  chmod +x "$bin/wine"
  export PATH="$bin:$PATH"
}

use_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all
  # No .NET or HTML engine set-up. No menu entries either: Wine's menu
  # builder would copy every shortcut the program makes into this machine's
  # own menus, starting a process for each. The sound drivers stay: without
  # them the DirectX diagnostics provider cannot be created.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wine wineboot -i >/dev/null 2>&1
}
