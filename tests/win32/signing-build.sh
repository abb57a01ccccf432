#!/usr/bin/env bash
# A build that names a code-signing certificate signs what it links, and one
# that names a certificate inside its source tree is refused: a small project
# with this build's toolchain and signing rules, and a throwaway certificate.
# Usage: signing-build.sh SIGNING.cmake TOOLCHAIN-FILE
set -euo pipefail
signing=$1
toolchain=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Orlisto test signing" -addext extendedKeyUsage=codeSigning 2>/dev/null
mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.25)
project(signed C)
include("$signing")
add_executable(hello hello.c)
orlisto_sign(hello "Orlisto test")
PROJECT
echo 'int main(void) { return 0; }' >"$work/project/hello.c"

configure() {
  cmake -S "$work/project" -B "$work/$1" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DORLISTO_SIGNING_CERT="$2" \
    -DORLISTO_SIGNING_KEY="$3" -DORLISTO_SIGNING_TIME=1765584000 >"$work/$1.log" 2>&1
}

configure signed "$work/cert.pem" "$work/key.pem"
cmake --build "$work/signed" >>"$work/signed.log" 2>&1 || { cat "$work/signed.log"; exit 1; }
osslsigncode verify -in "$work/signed/hello.exe" -CAfile "$work/cert.pem" | grep -q "Signature verification: ok" ||
  { echo "FAIL: the linked program is not signed"; exit 1; }
if grep -qF "$(sed -n 2p "$work/key.pem")" "$work/signed.log"; then
  echo "FAIL: the key shows in the build's output"
  exit 1
fi

cp "$work/cert.pem" "$work/key.pem" "$work/project/"
if configure inside "$work/project/cert.pem" "$work/project/key.pem"; then
  echo "FAIL: a certificate inside the source tree was taken"
  exit 1
fi
grep -q "lies in the source tree" "$work/inside.log" || { cat "$work/inside.log"; exit 1; }
echo "a build signs what it links; a certificate in the source tree is refused"
