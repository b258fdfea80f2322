#!/usr/bin/env bash
# The .deb package builds from the build folder with CPack and holds the installed
# tree under /usr: the programs, the data root, the desktop entry and the icon,
# with the libraries the programs link against as its dependencies.
set -euo pipefail
build="$1"
cpack="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$dir" > "$dir/cpack.log" || { cat "$dir/cpack.log"; exit 1; }
deb=("$dir"/duelmoor_*.deb)
[ -f "${deb[0]}" ] || { echo "no package was made"; ls "$dir"; exit 1; }
dpkg-deb -c "${deb[0]}" > "$dir/contents"
for file in usr/bin/duelmoor usr/bin/duelmoor-sim usr/share/duelmoor/duelmoor.ctl \
            usr/share/applications/duelmoor.desktop usr/share/icons/hicolor/256x256/apps/duelmoor.png; do
    grep -q " \./$file\$" "$dir/contents" || { echo "not in the package: $file"; exit 1; }
done
dpkg-deb -f "${deb[0]}" Depends | grep -q libsdl2 || { echo "the package does not depend on SDL"; exit 1; }
echo "deb package ok"
