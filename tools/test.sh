#!/usr/bin/env bash
# Installs what is missing, then builds KORVANE twice (a normal build, and one with
# AddressSanitizer and UndefinedBehaviorSanitizer), warnings as errors, and runs every
# test in both.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-packages.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=ON
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest -j "$jobs" --output-on-failure)
