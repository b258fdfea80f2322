#!/usr/bin/env bash
# The game's developer switch end to end: draw the start scene headless for a
# few frames and check the saved picture; an unknown scene is refused.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

"$game" --user "$dir/user" --render start --frames 3 --out "$dir/frame.tga"
size=$(stat -c %s "$dir/frame.tga")
[ "$size" -eq $((18 + 1024 * 768 * 4)) ] || { echo "frame.tga has $size bytes"; exit 1; }
grep -q "Frame 3 written to" "$dir/user/game.log" || { echo "no log line"; exit 1; }

if "$game" --user "$dir/user" --render nothing --out "$dir/none.jpg" 2>/dev/null; then
    echo "an unknown scene was accepted"; exit 1
fi
[ ! -e "$dir/none.jpg" ] || { echo "a picture was written for an unknown scene"; exit 1; }
echo "render switch ok"
