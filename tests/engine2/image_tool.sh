#!/usr/bin/env bash
# duelmoor-image: converts a fixture found without its extension, and refuses a
# broken file with one line of error and exit status 1.
set -u
tool=$1 data=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$tool" "$data/rgb24" "$out/a.tga" || { echo "conversion failed"; exit 1; }
# Uncompressed 32-bit true colour, rows top first (descriptor bit 5).
header=$(od -An -tu1 -N18 "$out/a.tga" | tr -s ' ')
set -- $header
[ "$3" = 2 ] && [ "${17}" = 32 ] && [ $(( ${18} & 32 )) = 32 ] || { echo "bad header: $header"; exit 1; }

head -c 30 "$data/rgb24.tga" > "$out/cut.tga"
err=$("$tool" "$out/cut.tga" "$out/b.tga" 2>&1)
status=$?
[ $status = 1 ] || { echo "truncated file: exit $status"; exit 1; }
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || { echo "error not on one line: $err"; exit 1; }
[ ! -e "$out/b.tga" ] || { echo "output written for a broken input"; exit 1; }
echo "duelmoor-image ok"
