#!/usr/bin/env bash
# Installs the npm client that the presence tests run against their fake Discord, pinned by
# tests/presence_client/package-lock.json, into BUILD_DIR/presence_client.
# Usage: scripts/npm_test_deps.sh BUILD_DIR
# Installs again only when the lock file changed. Without npm it warns and leaves the client out:
# the test that needs it then fails and says why.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
src="$(cd "$(dirname "$0")/.." && pwd)/tests/presence_client"
dst="$1/presence_client"

mkdir -p "$dst"
cp "$src/package.json" "$src/package-lock.json" "$src/client.js" "$dst/"

stamp="$dst/.installed-lock"
if [ -d "$dst/node_modules" ] && cmp -s "$src/package-lock.json" "$stamp"; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "warning: npm is not installed (Debian packages nodejs and npm): the presence client test will fail" >&2
  exit 0
fi
rm -f "$stamp"
# The package's optional dependency comes from a git host, not the registry; the client needs
# nothing from it.
(cd "$dst" && npm ci --omit=optional --no-audit --no-fund)
cp "$src/package-lock.json" "$stamp"
