#!/usr/bin/env bash
# The Debian package: checked by Debian's own tools, installed on this machine, and played from
# /usr/games by an unprivileged player on a display of its own: the game starts, a click on the music
# volume is saved in that player's settings, and a stop request ends it with "bye !". The package and
# the player are removed afterwards. Needs root (to install); skipped (77) without it.
set -euo pipefail
deb=$(readlink -f "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

[ -f "$deb" ] || fail "no package at $1 (cmake --build build --target package)"
[ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
if dpkg-query -W -f='${Status}' gullstrike 2>/dev/null | grep -q "install ok installed"; then
  skip "a gullstrike package is already installed on this machine; not replacing it"
fi

work=$(mktemp -d)
chmod 755 "$work"
player=gullstrike-test-player
xvfb=
game=
cleanup() {
  [ -n "$game" ] && kill -KILL "$game" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  dpkg --purge gullstrike >/dev/null 2>&1 || true
  id "$player" >/dev/null 2>&1 && userdel "$player" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# What is in it, and Debian's checks of it.
dpkg-deb --info "$deb" >"$work/info.txt"
grep -q "^ Section: games$" "$work/info.txt" || fail "the package is not in the games section"
grep -q "^ Depends: .*libsdl2-2.0-0" "$work/info.txt" || fail "the dependencies were not found from the program"
dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents.txt"
for path in ./usr/games/gullstrike ./usr/share/games/gullstrike/assets/menu/rules/font.ttf \
            ./usr/share/games/gullstrike/data/settings.json ./usr/share/applications/io.github.gullstrike.Gullstrike.desktop \
            ./usr/share/metainfo/io.github.gullstrike.Gullstrike.metainfo.xml ./usr/share/man/man6/gullstrike.6.gz \
            ./usr/share/icons/hicolor/32x32/apps/gullstrike.png ./usr/share/icons/hicolor/256x256/apps/gullstrike.png \
            ./usr/share/doc/gullstrike/copyright ./usr/share/doc/gullstrike/changelog.gz; do
  grep -qx "$path" "$work/contents.txt" || fail "the package has no $path"
done
mkdir "$work/unpacked"
dpkg-deb --extract "$deb" "$work/unpacked"
desktop-file-validate "$work/unpacked/usr/share/applications/io.github.gullstrike.Gullstrike.desktop"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/io.github.gullstrike.Gullstrike.metainfo.xml"
findings=$(lintian --fail-on error "$deb" 2>&1) || { echo "$findings" >&2; fail "lintian found errors"; }
echo "$findings" | grep -v "running with root privileges" || true
man -l "$work/unpacked/usr/share/man/man6/gullstrike.6.gz" >/dev/null 2>"$work/man.txt" || fail "the man page does not format"
[ -s "$work/man.txt" ] && { cat "$work/man.txt" >&2; fail "the man page formats with warnings"; }

# Installed, with what it depends on.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.txt" 2>&1 ||
  { cat "$work/apt.txt" >&2; fail "the package does not install"; }

# A player with a home of their own and nothing else: no write access to the game.
home="$work/home"
id "$player" >/dev/null 2>&1 || useradd --user-group --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$player"
mkdir -p "$home" "$work/run"
chown "$player" "$home" "$work/run"
chmod 700 "$work/run"

# A display of its own, open to that player, small enough to be quick on a software renderer.
Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp -ac -noreset -r >"$work/display.txt" 2>"$work/xvfb.txt" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display.txt")"
[ "$display" != ":" ] || fail "no display"

listing() { find /usr/share/games/gullstrike -printf '%p %s %T@\n' | sort; }
before=$(listing)
cd "$home"
setpriv --reuid="$player" --regid="$player" --init-groups env -i HOME="$home" USER="$player" PATH=/usr/bin:/bin:/usr/games DISPLAY="$display" \
  XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy gullstrike >"$work/out.txt" 2>"$work/err.txt" &
game=$!
# Up once its window shows and its first settings are made.
settings="$home/.config/gullstrike/settings.json"
for _ in $(seq 300); do
  [ -f "$settings" ] && DISPLAY="$display" xdotool search --onlyvisible --name '^Gullstrike$' >/dev/null 2>&1 && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game" 2>/dev/null || { cat "$work/err.txt" >&2; fail "the installed game stopped"; }
[ -f "$settings" ] || { cat "$work/err.txt" >&2; fail "the installed game made no settings for the player"; }
[ "$(cat "$settings")" = "$(cat /usr/share/games/gullstrike/data/settings.json)" ] ||
  fail "the player's first settings are not a copy of the shipped ones"

# Full screen on 1280x720: Settings at (0.5, 0.69) of the main menu, the music scale's third step at
# (0.5833, 0.575) of the settings screen: volume 0.2.
click() {
  DISPLAY="$display" xdotool mousemove "$1" "$2"
  sleep 0.2
  DISPLAY="$display" xdotool mousedown 1
  sleep 0.1
  DISPLAY="$display" xdotool mouseup 1
}
sleep 3
click 640 497
sleep 1
click 747 414
for _ in $(seq 100); do
  grep -q '"volume_musique": *0.2[,}]' "$settings" && break
  sleep 0.1
done
grep -q '"volume_musique": *0.2[,}]' "$settings" || { cat "$settings" "$work/err.txt" >&2; fail "the volume click was not saved"; }

kill -TERM "$game"
status=0
wait "$game" || status=$?
game=
[ "$status" -eq 0 ] || { cat "$work/err.txt" >&2; fail "exit status $status"; }
grep -qx "bye !" "$work/out.txt" || fail "no bye !"
[ "$(listing)" = "$before" ] || fail "the game wrote into /usr/share/games/gullstrike"
[ "$(stat -c %U "$settings")" = "$player" ] || fail "the settings do not belong to the player"
echo "the package installed and played as $player"
