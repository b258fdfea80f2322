#!/usr/bin/env bash
# What keeps the game program from starting, as a user meets it: each case ends
# with its exit code and a clear message on stderr (the headless box) and, where
# the user root works, in game.log.
set -uo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data"
echo "UID 0" > "$dir/data/duelmoor.ctl"
touch "$dir/taken"
failed=0

# expect NAME CODE TEXT LOGGED(yes/no) -- ARGS...
expect() {
    local name="$1" code="$2" text="$3" logged="$4"
    shift 5
    rm -rf "$dir/user"
    "$@" > "$dir/out" 2> "$dir/err"
    local got=$?
    if [ "$got" -ne "$code" ]; then
        echo "$name: exit code $got, expected $code"; cat "$dir/err"; failed=1; return
    fi
    grep -qF -- "$text" "$dir/err" || { echo "$name: stderr lacks \"$text\""; cat "$dir/err"; failed=1; }
    if [ "$logged" = yes ]; then
        grep -qF -- "$text" "$dir/user/game.log" || { echo "$name: game.log lacks \"$text\""; failed=1; }
    fi
}

render=(--render start --frames 1 --out "$dir/frame.tga")
expect "missing data root" 4 "data folder $dir/nowhere is missing" yes -- \
    "$game" --data "$dir/nowhere" --user "$dir/user" --headless "${render[@]}"
expect "data root without its files" 4 "has no duelmoor.ctl" yes -- \
    "$game" --data "$dir/user" --user "$dir/user" "${render[@]}"
expect "unwritable user root" 5 "cannot write into its user folder $dir/taken/duelmoor" no -- \
    "$game" --data "$dir/data" --user "$dir/taken/duelmoor" "${render[@]}"
expect "user root from the environment" 5 "user folder $dir/taken/env" no -- \
    env DUELMOOR_USER="$dir/taken/env" "$game" --data "$dir/data" "${render[@]}"
expect "user root from XDG_DATA_HOME" 5 "user folder $dir/taken/duelmoor" no -- \
    env -u DUELMOOR_USER XDG_DATA_HOME="$dir/taken" "$game" --data "$dir/data" "${render[@]}"
expect "no OpenGL 3.3" 3 "needs OpenGL 3.3" yes -- \
    env MESA_GL_VERSION_OVERRIDE=3.0 "$game" --data "$dir/data" --user "$dir/user" "${render[@]}"
expect "unknown argument" 2 "unknown argument --fullscreen" no -- \
    "$game" --user "$dir/user" --fullscreen
expect "root option without its folder" 2 "--user needs a folder" no -- "$game" --user
[ ! -e "$dir/frame.tga" ] || { echo "a picture was written although the game did not start"; failed=1; }

"$game" --help > "$dir/out" || { echo "--help failed"; failed=1; }
grep -q "exit codes" "$dir/out" || { echo "--help does not name the exit codes"; failed=1; }

[ "$failed" -eq 0 ] && echo "start failures ok"
exit "$failed"
