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

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Gullstrike on a virtual display (Xvfb, 1920x1080)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$build/gullstrike" "$@"
fi
exec "$build/gullstrike" "$@"
