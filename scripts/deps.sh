#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail
source "$(dirname "$0")/packages.sh"

install_packages --with-recommends cmake make g++ pkg-config libcrypto++-dev libzip-dev libgtest-dev clang \
  libclang-rt-dev libfltk1.3-dev libpng-dev libx11-dev libxfixes-dev xvfb xdotool osslsigncode openssl
