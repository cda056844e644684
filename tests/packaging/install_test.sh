#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR SOURCE_DIR: installs a build tree under a temporary
# DESTDIR and checks that exactly the programs, the manual pages, the README and the
# licence are there, under the GNU directories of the prefix.
set -euo pipefail
cmake=$1
build=$2
source=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! DESTDIR="$work/root" "$cmake" --install "$build" --prefix /opt/korvane > "$work/log" 2>&1; then
  cat "$work/log"
  echo "FAIL: cmake --install failed"
  exit 1
fi

expected="opt/korvane/bin/korvane
opt/korvane/bin/korvane-areas
opt/korvane/share/doc/korvane/LICENSE
opt/korvane/share/doc/korvane/README.md
opt/korvane/share/man/man1/korvane-areas.1
opt/korvane/share/man/man1/korvane.1"
installed=$(cd "$work/root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  echo "FAIL: cmake --install installed"
  echo "$installed"
  echo "instead of"
  echo "$expected"
  exit 1
fi
for program in korvane korvane-areas; do
  [ -x "$work/root/opt/korvane/bin/$program" ] ||
    { echo "FAIL: bin/$program is not executable"; exit 1; }
  cmp -s "$work/root/opt/korvane/share/man/man1/$program.1" "$source/docs/$program.1" ||
    { echo "FAIL: share/man/man1/$program.1 is not docs/$program.1"; exit 1; }
done
echo "cmake --install: the programs, the manual pages, the README and the licence"
