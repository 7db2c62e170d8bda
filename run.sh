#!/usr/bin/env bash
# Installs what is missing (Debian packages, as root), builds the game and starts it.
# Without a display it plays on a virtual one (Xvfb); without an audio device it plays silent.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_missing_packages

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGULL_SANITIZE=OFF -DGULL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target gullstrike game_data assets

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/gullstrike" "$@"
fi

# No display: a virtual one for as long as the game runs. A stop request reaches the game itself,
# so it ends as usual (workers stopped, "bye !") before the display goes.
echo "No display found: starting Gullstrike on a virtual display (Xvfb, 1920x1080)."
number=99
while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
# Apart from this script's process group: a stop request sent to the group must not take the display away first.
# -noreset: a connection the game closes and opens again never meets a server in the middle of a reset.
setsid Xvfb ":${number}" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${number}" ] && break; sleep 0.1; done
DISPLAY=":${number}" "$build/gullstrike" "$@" &
game=$!
trap 'kill -TERM "$game" 2>/dev/null || true' TERM INT HUP
status=0
wait "$game" || status=$?
# A stop request interrupts the first wait; the game's own exit status comes from the second.
if kill -0 "$game" 2>/dev/null; then wait "$game" || status=$?; fi
exit "$status"
