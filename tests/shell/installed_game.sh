#!/usr/bin/env bash
# The installed game end to end: install the build into a temporary prefix, check
# the layout (programs, data root, desktop entry, icon), start the installed program
# headless with a temporary user root, and make sure it reads its data from
# <prefix>/share/duelmoor and its user root from XDG_DATA_HOME and gets through the
# launcher to the main menu.
set -euo pipefail
build="$1"
cmake="${2:-cmake}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
prefix="$dir/prefix"

"$cmake" --install "$build" --prefix "$prefix" > "$dir/install.log"
for file in bin/duelmoor bin/duelmoor-sim share/duelmoor/duelmoor.ctl share/duelmoor/fonts/vyrean16.fnt \
            share/applications/duelmoor.desktop share/icons/hicolor/256x256/apps/duelmoor.png; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
grep -q "^Exec=duelmoor$" "$prefix/share/applications/duelmoor.desktop"
grep -q "^Icon=duelmoor$" "$prefix/share/applications/duelmoor.desktop"

# No root options: the data root comes from the program's place, the user root from XDG_DATA_HOME.
run() { env -u DUELMOOR_DATA -u DUELMOOR_USER XDG_DATA_HOME="$dir/home" "$prefix/bin/duelmoor" "$@"; }
run --render start --frames 1 --out "$dir/frame.tga"
size=$(stat -c %s "$dir/frame.tga")
[ "$size" -eq $((18 + 1024 * 768 * 4)) ] || { echo "frame.tga has $size bytes"; exit 1; }
grep -q "Frame 1 written to" "$dir/home/duelmoor/game.log" || { echo "no log in the XDG user root"; exit 1; }

# The installed game as a new player starts it: the launcher (confirmed with Enter),
# the loading screen, the main menu; then it ends as asked.
run --headless --launcher-keys enter --quit-at-menu || { echo "the installed game did not end cleanly"; exit 1; }
for line in "Launcher shown" "Launcher confirmed" "Main menu up"; do
    grep -q "$line" "$dir/home/duelmoor/game.log" || { echo "the installed game did not log \"$line\""; exit 1; }
done

# Without its shipped settings the installed data root is refused, by its own name.
rm "$prefix/share/duelmoor/duelmoor.ctl"
code=0
run --render start --out "$dir/frame2.tga" 2> "$dir/err" || code=$?
[ "$code" -eq 4 ] || { echo "exit code $code without the data"; cat "$dir/err"; exit 1; }
grep -qF "$prefix/share/duelmoor" "$dir/err" || { echo "the message does not name the data root"; cat "$dir/err"; exit 1; }
echo "installed game ok"
