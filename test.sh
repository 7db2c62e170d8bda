#!/usr/bin/env bash
# Installs what is missing (Debian packages, as root), builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite; windowed tests run on a virtual display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_missing_packages
install_node_if_missing

build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DGULL_SANITIZE=ON
cmake --build "$build" -j"$(nproc)"
scripts/npm_test_deps.sh "$build"

# The plain build a player runs (the same one ./run.sh makes). Online play is tested between two
# of these programs: two sanitized ones rendering in software on two cores cannot keep a match's pace.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGULL_SANITIZE=OFF -DGULL_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target gullstrike game_data assets
export GULL_ONLINE_GAME="$PWD/build/gullstrike"

# -r: no key autorepeat, so a held key is one press; the screen is a common desktop size.
# -noreset: without it the server resets whenever its last client leaves, and a test that
# connects during that reset is refused.
xvfb-run -a -s "-screen 0 1920x1080x24 -r -nolisten tcp -noreset" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

# The golden match verifies in the plain build too: a build whose arithmetic differs from the
# sanitized one fails here.
cmake -DGAME=build/gullstrike -P tests/golden/check_golden.cmake

# The Debian package, made from the plain build, checked by Debian's tools, installed and played by
# an unprivileged player; it needs root, and says why when it skips.
cmake --build build -j"$(nproc)" --target package
status=0
tests/package/test_package.sh "build/gullstrike_$(sed -n 's/^project(gullstrike VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)_$(dpkg --print-architecture).deb" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

# The fuzz targets need Clang's libFuzzer: a build of their own, each run for a short while from its seeds.
CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz
cmake --build build-fuzz -j"$(nproc)"
ctest --test-dir build-fuzz --output-on-failure
