#!/usr/bin/env bash
# Installs what is missing, builds KORVANE, and runs it on a copy of the sample file
# area in examples/: a listing (DIR20) and a handful of archives of different types,
# one of them already listed and one without a description. Then shows the listing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target korvane

area=$(mktemp -d)
trap 'rm -rf "$area"' EXIT
cp -r examples/. "$area"
mkdir "$area/work"
echo "Sample area copied to $area"
(cd "$area/work" && "$root/build/korvane" "$area/DIR20" "$area/files" < /dev/null)

echo
echo "=== $area/DIR20 after the run (shown in UTF-8) ==="
iconv -f CP437 -t UTF-8 "$area/DIR20" | tr -d '\r'
