#!/usr/bin/env bash
# Signing as a release signs, with a throwaway certificate made here:
# - copies of the built Windows files signed twice at one fixed time: every
#   signature verifies, both signings give the same bytes, the signing time is
#   the one given, and a byte changed after signing fails the check;
# - a small project with this build's toolchain and shipping rules: what it
#   links is stripped, its debug information kept beside the build, and then
#   signed, the key does not show in its output, and a certificate inside its
#   source tree is refused.
# Usage: signing.sh SHIPPING.cmake TOOLCHAIN-FILE PE-FILE...
set -euo pipefail
signing=$1
toolchain=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Orlisto test signing" -addext extendedKeyUsage=codeSigning 2>/dev/null
sign() {
  cmake -DFILE="$1" -DDESCRIPTION="Orlisto test" -DOSSLSIGNCODE="$(command -v osslsigncode)" \
    -DCERT="$work/cert.pem" -DKEY="$work/key.pem" -DTIME=1765584000 -P "$(dirname "$signing")/sign-file.cmake"
}
verify() { osslsigncode verify -in "$1" -CAfile "$work/cert.pem" 2>&1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for file in "$@"; do
  name=$(basename "$file")
  for round in 1 2; do
    mkdir -p "$work/$round"
    cp "$file" "$work/$round/$name"
    sign "$work/$round/$name"
  done
  report=$(verify "$work/1/$name") || fail "$name: the signature does not verify: $report"
  grep -q "Signing time: Dec 13 00:00:00 2025 GMT" <<<"$report" || fail "$name: not signed at the given time"
  cmp -s "$work/1/$name" "$work/2/$name" || fail "$name: two signings differ"
  verify "$file" >/dev/null && fail "$name: the unsigned file verifies"
  # One byte of the code changed after signing.
  cp "$work/1/$name" "$work/damaged"
  printf '\x90' | dd of="$work/damaged" bs=1 seek=5000 conv=notrunc 2>/dev/null
  verify "$work/damaged" >/dev/null && fail "$name: a changed file still verifies"
  echo "signed and verified: $name"
done

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.25)
project(signed C)
include("$signing")
add_executable(hello hello.c)
orlisto_ship(hello "Orlisto test")
PROJECT
echo 'int main(void) { return 0; }' >"$work/project/hello.c"
configure() {
  cmake -S "$work/project" -B "$work/$1" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DORLISTO_SIGNING_CERT="$2" \
    -DORLISTO_SIGNING_KEY="$3" -DORLISTO_SIGNING_TIME=1765584000 -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/$1.log" 2>&1
}
if configure signed "$work/cert.pem" "$work/key.pem" && cmake --build "$work/signed" >>"$work/signed.log" 2>&1; then
  verify "$work/signed/hello.exe" | grep -q "Signature verification: ok" || fail "the build did not sign what it linked"
  objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$work/signed/CMakeCache.txt")
  sections=$("$objdump" -h "$work/signed/hello.exe")
  grep -q '\.debug_' <<<"$sections" && fail "what the build signed still holds debug information"
  grep -q '\.gnu_debuglink' <<<"$sections" || fail "the stripped file does not name its debug file"
  [ -s "$work/signed/debug/hello.exe.debug" ] || fail "the debug information was not kept"
  grep -qF "$(sed -n 2p "$work/key.pem")" "$work/signed.log" && fail "the key shows in the build's output"
else
  fail "the signed build failed: $(cat "$work/signed.log")"
fi
cp "$work/cert.pem" "$work/key.pem" "$work/project/"
configure inside "$work/project/cert.pem" "$work/project/key.pem" && fail "a certificate inside the source tree was taken"
grep -q "lies in the source tree" "$work/inside.log" || fail "no reason given for refusing the certificate"
echo "a build signs what it links; a certificate in its source tree is refused"
exit $((failures > 0))
