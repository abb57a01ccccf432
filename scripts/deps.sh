#!/usr/bin/env bash
# Installs the Debian packages that are missing: with `run`, those that
# building and running the wizard needs; without, those and the tests' too.
# Usage: deps.sh [run]
set -euo pipefail
source "$(dirname "$0")/packages.sh"

# fluid only because FLTK's CMake package checks that it is there; libfltk1.3-dev
# merely recommends it, and apt may be set to skip recommended packages.
run_packages=(cmake make g++ pkg-config libcrypto++-dev libzip-dev libfltk1.3-dev fluid libpng-dev)
# GoogleTest; clang with its fuzzer and sanitizer runtimes; the screen tests'
# X libraries, virtual screen and input; the signing tests' tools.
test_packages=(libgtest-dev clang libclang-rt-dev libx11-dev libxfixes-dev xvfb xdotool osslsigncode openssl locales)

case "${1:-}" in
  run) install_packages --with-recommends "${run_packages[@]}" ;;
  "") install_packages --with-recommends "${run_packages[@]}" "${test_packages[@]}" ;;
  *) echo "Usage: deps.sh [run]" >&2; exit 2 ;;
esac
