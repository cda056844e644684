#!/usr/bin/env bash
# Installs what building and running KORVANE need (no test tool), when it is missing,
# builds it, and runs it on a copy of the sample file area in examples/: a listing
# (DIR20) and a handful of archives of different types, one of them already listed and
# one without a description. Then shows the listing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Only what building and running need: the tests, and their tools, are left out (in a
# build tree of the demo's own, so that a developer's build/ keeps its tests).
tools/install-packages.sh
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF > /dev/null
cmake --build build-demo -j "$(nproc)" --target korvane

area=$(mktemp -d)
trap 'rm -rf "$area"' EXIT
cp -r examples/. "$area"
mkdir "$area/work"
echo "Sample area copied to $area"
(cd "$area/work" && "$root/build-demo/korvane" "$area/DIR20" "$area/files" < /dev/null)

echo
echo "=== $area/DIR20 after the run (shown in UTF-8) ==="
iconv -f CP437 -t UTF-8 "$area/DIR20" | tr -d '\r'
