#!/usr/bin/env bash
# Two duelmoor-netpeer processes on loopback: a listener on a free port and a
# sender that exchanges self-checking messages with it. Every wait is bounded;
# the listener is stopped by its process id whatever happens.
# Usage: netpeer_loopback.sh PATH-TO-duelmoor-netpeer [sender options...]
set -euo pipefail
peer="$1"
shift

# Port 0: the listener takes a free port and names it on its first line.
exec {from_listener}< <(exec "$peer" --listen 0 --bind 127.0.0.1)
listener=$!
stop_listener() {
    kill -TERM "$listener" 2>/dev/null || true
    wait "$listener" 2>/dev/null || true
}
trap stop_listener EXIT

if ! read -r -t 30 -u "$from_listener" line; then
    echo "netpeer_loopback: the listener did not start" >&2
    exit 1
fi
port="${line##*:}"
case "$port" in
    ''|*[!0-9]*) echo "netpeer_loopback: unexpected listener line: $line" >&2; exit 1 ;;
esac

status=0
timeout 150 "$peer" --connect "127.0.0.1:$port" "$@" || status=$?

# The listener ends by itself once the sender has disconnected.
if read -r -t 10 -u "$from_listener" line; then
    echo "$line"
fi
exit "$status"
