#!/usr/bin/env bash
# Installs the build into a fresh prefix and plays the installed game from there: it must start from
# its own root, answer a stop request with "bye !" and status 0, and keep a player's settings on reinstall.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
root="$prefix/lib/gullstrike"
[ -x "$prefix/bin/gullstrike" ] || fail "no bin/gullstrike"
[ "$(readlink -f "$prefix/bin/gullstrike")" = "$(readlink -f "$root/gullstrike")" ] || fail "bin/gullstrike does not lead to the game root"
[ -f "$root/assets/menu/rules/font.ttf" ] || fail "the assets are not in the game root"
[ -f "$root/data/settings.json" ] || fail "no settings file"
[ -f "$root/README.md" ] || fail "no README in the game root"
[ -f "$prefix/share/icons/hicolor/64x64/apps/gullstrike.png" ] || fail "no icon"
desktop="$prefix/share/applications/gullstrike.desktop"
grep -qx "Exec=$prefix/bin/gullstrike" "$desktop" || fail "the desktop entry does not start the installed game"
grep -qx "Icon=gullstrike" "$desktop" || fail "the desktop entry names no icon"

# A player's settings survive a reinstall.
sed -i 's/"volume_musique": 0.5/"volume_musique": 0.2/' "$root/data/settings.json"
kept=$(cat "$root/data/settings.json")
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(cat "$root/data/settings.json")" = "$kept" ] || fail "reinstalling overwrote the settings"

# Played from the prefix, away from the build tree.
cd /
SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$prefix" "$prefix/bin/gullstrike" >"$prefix/out.txt" 2>"$prefix/err.txt" &
game=$!
for _ in $(seq 100); do
  grep -q "In menu\|discord" "$prefix/out.txt" 2>/dev/null && break
  sleep 0.1
done
sleep 3
kill -0 "$game" 2>/dev/null || { cat "$prefix/err.txt" >&2; fail "the installed game did not stay up"; }
kill -TERM "$game"
status=0
wait "$game" || status=$?
[ "$status" -eq 0 ] || { cat "$prefix/err.txt" >&2; fail "exit status $status"; }
grep -qx "bye !" "$prefix/out.txt" || fail "no bye !"
grep -q "$root" "$prefix/err.txt" && { cat "$prefix/err.txt" >&2; fail "the installed game reported a problem with its files"; }
# The file the game reads and rewrites at start-up keeps the player's volume.
[ "$(cat "$root/data/settings.json")" = "$kept" ] || fail "the settings were not kept"
echo "installed game ran from $prefix"
