#!/usr/bin/env bash
# Installs what is missing, then builds KORVANE twice (a normal build with the flags
# Debian builds its packages with, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer), warnings as errors, and runs every test in both. The
# unit tests then run once more in each build as one process, in a shuffled order,
# three times over: CTest gives each test a process of its own, which would hide a test
# that depends on what another left in the process.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-packages.sh --test
jobs=$(nproc)

# dpkg-buildflags adds the hardening (fortified calls, whose results must be looked
# at, and stack protection) that tools/package.sh builds the package with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure)
build/tests/korvane_tests --gtest_shuffle --gtest_repeat=3

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=ON
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest -j "$jobs" --output-on-failure)
build-sanitize/tests/korvane_tests --gtest_shuffle --gtest_repeat=3
