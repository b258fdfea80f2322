#!/usr/bin/env bash
# The launcher at start-up as a new player meets it, headless with scripted keys:
# the first start shows it and Escape ends the program without starting the game;
# Enter starts the game with the chosen mode, kept in the user's settings file, up
# to the main menu, with the screens registered in the loading order; once "Do not
# show this window at startup" is ticked it stays away unless -CFG asks for it.
set -euo pipefail
game="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
user="$dir/user"
log="$user/game.log"

fail() { echo "$1"; [ -f "$log" ] && grep -E "Scenes:|Launcher" "$log"; exit 1; }
run() { rm -f "$log"; "$game" --user "$user" --headless "$@"; }
key() { sed -n "/^\$Section Options/,/^\$EndOfSection/s/^ *$1 *//p" "$user/duelmoor.ctl"; }

# first start: the launcher; Escape leaves without the game
run --launcher-keys esc || fail "closing the launcher failed"
grep -q "Launcher shown" "$log" || fail "the first start did not show the launcher"
grep -q "Launcher closed" "$log" || fail "Escape did not close the launcher"
! grep -q "Running v1.8" "$log" || fail "the game ran after Escape"
[ "$(key vidmode)" = "-1" ] || fail "Escape changed vidmode"

# the headless desktop (1024 x 768) offers modes 0, 1 and 5; down twice is mode 5,
# ticking the box keeps the launcher away from now on
run --launcher-keys down,down,tab,space,enter --quit-at-menu || fail "the game did not end cleanly"
grep -q "Launcher confirmed: mode 5" "$log" || fail "the launcher's choice was not taken"
grep -q "Main menu up" "$log" || fail "the main menu was not reached"
[ "$(key vidmode)" = "5" ] || fail "vidmode not kept: $(key vidmode)"
[ "$(key showsplash)" = "OFF" ] || fail "showsplash not kept: $(key showsplash)"

run --quit-at-menu || fail "the second start failed"
! grep -q "Launcher shown" "$log" || fail "the launcher showed although it was switched off"
grep -q "Main menu up" "$log" || fail "the second start did not reach the main menu"

# the screens are registered in the loading order; the ones not built yet are absent,
# the main menu and the combat screen never are
order="MAINMENU COMBAT LEAGUE DECKEDITOR MESSAGE SINGLEDUEL COMBATRESULT MULTIPLAYER CHOOSEDECK CHOOSECHAR
       NEWNAME STAGERESULT TOURNAMENTRESULT AWARDS OPTIONS HELP CARDDESC NETWORK NEXTLEAGUE LOGIN NEWACC CHAT
       COMBATCHAT VIEWACC TOUROPTIONS ROUNDTABLE SMARTHINT"
scenes=$(sed -n 's/.*  Scenes: //p' "$log" | tr '[:lower:]' '[:upper:]')
[ -n "$scenes" ] || fail "no scene list in the log"
last=-1
for name in $scenes; do
    place=$(echo $order | tr ' ' '\n' | grep -nx "$name" | cut -d: -f1 || true)
    [ -z "$place" ] && continue
    [ "$place" -gt "$last" ] || fail "$name is registered out of order: $scenes"
    last=$place
done
for name in MAINMENU COMBAT; do
    echo " $scenes " | grep -q " $name " || fail "$name is not registered: $scenes"
done

# -CFG shows it again; Enter keeps the mode and the box as they were
run -CFG --launcher-keys enter --quit-at-menu || fail "the start with -CFG failed"
grep -q "Launcher shown" "$log" || fail "-CFG did not show the launcher"
[ "$(key vidmode)" = "5" ] && [ "$(key showsplash)" = "OFF" ] || fail "confirming unchanged changed the settings"
echo "launcher at start-up ok"
