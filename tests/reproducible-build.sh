#!/usr/bin/env bash
# Builds the distribution of a finished build once more, from a copy of its
# sources in another folder, with the same settings and source date, and
# checks that every shipped file comes out byte for byte the same and that
# neither build's paths are in them.
# Usage: reproducible-build.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)

setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
source_dir=$(setting CMAKE_HOME_DIRECTORY)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/a copy of the sources"
again="$work/built again"

# Tracked and new files, as the first build saw them.
mkdir -p "$copy"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  (cd "$source_dir" && xargs -0 cp --parents -t "$copy" 2>/dev/null || true)
[ -f "$copy/CMakeLists.txt" ] || { echo "could not copy the sources of $source_dir" >&2; exit 1; }

# A path inside the sources is taken from the copy.
in_copy() { case "$1" in "$source_dir"/*) echo "$copy/${1#"$source_dir"/}" ;; *) echo "$1" ;; esac; }
arguments=(-DORLISTO_TESTS=OFF "-DCMAKE_BUILD_TYPE=$(setting CMAKE_BUILD_TYPE)"
           "-DORLISTO_SECRETS_FILE=$(in_copy "$(setting ORLISTO_SECRETS_FILE)")")
toolchain=$(setting CMAKE_TOOLCHAIN_FILE)
[ -z "$toolchain" ] || arguments+=("-DCMAKE_TOOLCHAIN_FILE=$(in_copy "$toolchain")")
for name in ORLISTO_SIGNING_CERT ORLISTO_SIGNING_KEY ORLISTO_SIGNING_PASSWORD_FILE ORLISTO_SIGNING_TIME; do
  arguments+=("-D$name=$(setting $name)")
done

SOURCE_DATE_EPOCH=$(cat "$build/source-date")
export SOURCE_DATE_EPOCH
if ! cmake -S "$copy" -B "$again" "${arguments[@]}" >"$work/log" 2>&1 ||
   ! cmake --build "$again" -j2 --target orlisto_checksums >>"$work/log" 2>&1; then
  tail -n 40 "$work/log" >&2
  echo "FAIL: the second build failed" >&2
  exit 1
fi

failures=0
leaks=("$source_dir" "$build" "$copy" "$again")
cross_prefix=$(setting ORLISTO_CROSS_PREFIX)
[ -z "$cross_prefix" ] || leaks+=("$cross_prefix")
if ! diff "$build/dist/SHA256SUMS" "$again/dist/SHA256SUMS" >&2; then
  echo "FAIL: the distributions differ (above: the first build's SHA-256 list, then the second's)" >&2
  (cd "$build/product-files" && sha256sum -- *) | (cd "$again/product-files" && sha256sum --quiet -c -) >&2 ||
    echo "      and so do the product files above, packed into the archive" >&2
  failures=1
fi
for folder in "$build/dist" "$again/dist"; do
  for leak in "${leaks[@]}"; do
    if grep -rlF -- "$leak" "$folder" >"$work/found"; then
      echo "FAIL: the path $leak is in $(tr '\n' ' ' <"$work/found")" >&2
      failures=1
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "built twice, in $build and in $again, byte for byte the same:"
sed 's/^/  /' "$build/dist/SHA256SUMS"
