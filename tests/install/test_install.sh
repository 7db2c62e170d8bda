#!/usr/bin/env bash
# Installs the build into a fresh prefix, in Debian's games layout, and plays the installed game from
# there: it must find its data from its own folder, keep the player's settings in the player's own
# folders (first copied from the shipped ones), answer a stop request with "bye !" and status 0.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
root="$prefix/share/games/gullstrike"
for file in games/gullstrike share/games/gullstrike/assets/menu/rules/font.ttf share/games/gullstrike/data/settings.json \
            share/games/gullstrike/README.md share/icons/hicolor/256x256/apps/gullstrike.png \
            share/metainfo/io.github.gullstrike.Gullstrike.metainfo.xml share/man/man6/gullstrike.6.gz \
            share/doc/gullstrike/copyright; do
  [ -e "$prefix/$file" ] || fail "no $file in the installation"
done
[ -e "$root/assets/icons" ] && fail "the desktop icons were installed among the game's assets"
desktop="$prefix/share/applications/io.github.gullstrike.Gullstrike.desktop"
grep -qx "Exec=$prefix/games/gullstrike" "$desktop" || fail "the desktop entry does not start the installed game"
grep -qx "Icon=gullstrike" "$desktop" || fail "the desktop entry names no icon"

# Played from the prefix, away from the build tree, by a player with their own folders.
home="$prefix/home"
mkdir -p "$home"
shipped=$(cat "$root/data/settings.json")
listing() { find "$root" -printf '%p %s %T@\n' | sort; }
before=$(listing)
cd /
HOME="$home" XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$prefix" \
  "$prefix/games/gullstrike" >"$prefix/out.txt" 2>"$prefix/err.txt" &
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
[ "$(cat "$home/.config/gullstrike/settings.json")" = "$shipped" ] ||
  fail "the player's settings are not a copy of the shipped ones"
[ "$(cat "$root/data/settings.json")" = "$shipped" ] || fail "the shipped settings were changed"
[ "$(listing)" = "$before" ] || fail "the game wrote into its root"
echo "installed game ran from $prefix"
