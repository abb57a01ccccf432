#!/usr/bin/env bash
# Signs copies of the built Windows files as a release build signs them, with
# a throwaway certificate made here, twice at one fixed time: every signature
# verifies, both signings give the same bytes, the signing time is the one
# given, and a byte changed after signing fails the check.
# Usage: signing.sh SIGN-FILE.cmake PE-FILE...
set -euo pipefail
sign_file=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Orlisto test signing" -addext extendedKeyUsage=codeSigning 2>/dev/null
sign() {
  cmake -DFILE="$1" -DDESCRIPTION="Orlisto test" -DOSSLSIGNCODE="$(command -v osslsigncode)" \
    -DCERT="$work/cert.pem" -DKEY="$work/key.pem" -DTIME=1765584000 -P "$sign_file"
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
exit $((failures > 0))
