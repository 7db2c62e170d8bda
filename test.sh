#!/usr/bin/env bash
# Installs what is missing (Debian packages, as root), builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite; windowed tests run on a virtual display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_missing_packages
install_node_if_missing

# Unity builds: each compiler run takes a batch of files, so the heavy headers (GoogleTest, JSON,
# the standard library) are read and their templates made once a batch rather than once a file.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)

build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DGULL_SANITIZE=ON "${unity[@]}"
cmake --build "$build" -j"$(nproc)"
scripts/npm_test_deps.sh "$build"

# The plain build a player runs (the same one ./run.sh makes). Online play is tested between two
# of these programs: two sanitized ones rendering in software on two cores cannot keep a match's pace.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGULL_SANITIZE=OFF -DGULL_TESTS=OFF "${unity[@]}" >/dev/null
cmake --build build -j"$(nproc)" --target gullstrike game_data assets
export GULL_ONLINE_GAME="$PWD/build/gullstrike"

# Every windowed test starts an X server of its own (tests/CMakeLists.txt). One test more than the
# cores: the online tests mostly wait on the network and the game's frame clock. The soak's long
# runs are scripts/soak.sh's.
ctest --test-dir "$build" --output-on-failure -j"$(($(nproc) + 1))" -LE soak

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
ctest --test-dir build-fuzz --output-on-failure -j"$(nproc)"
