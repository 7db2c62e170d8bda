#!/usr/bin/env bash
# The long runs that ./test.sh leaves out: two computer crews play a whole match on the sanitized
# program, and the monkey plays menus and matches for a quarter of an hour.
# Builds what they need as ./test.sh does (nothing when it is already built), then runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_missing_packages
install_node_if_missing

build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DGULL_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
scripts/npm_test_deps.sh "$build"
ctest --test-dir "$build" --output-on-failure -L soak
