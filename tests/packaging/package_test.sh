#!/usr/bin/env bash
# package_test.sh CPACK BUILD_DIR VERSION SOURCE_DIR: makes the Debian package of a
# build tree with CPack, in a directory of its own, and checks it the way dpkg sees it: the
# control fields, where each file lies and who owns it, the manual page and the
# changelog compressed as Debian wants them, a changelog of this version, a stripped
# program, and the usage text run from the unpacked tree.
set -euo pipefail
cpack=$1
build=$2
version=$3
source=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb="$work/out/korvane_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  ls -l "$work/out"
  echo "FAIL: no $(basename "$deb") was made"
  exit 1
fi

# The control fields.
dpkg-deb -I "$deb" > "$work/info" || fail "dpkg-deb -I cannot read the package"
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local got
  got=$(field "$1")
  [ "$got" = "$2" ] || fail "$1 is \"$got\", not \"$2\""
}
expect_field Package korvane
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section utils
expect_field Priority optional
expect_field Recommends "unzip, arj, lhasa, arc, nomarch, unar, 7zip"
# Depends comes from the libraries the program links (dpkg-shlibdeps), each with the
# least version its symbols need.
depends=$(field Depends)
for library in libarchive13 liblhasa0 libxxhash0 libc6 libstdc++6; do
  grep -Eq "(^|, )${library//+/\\+} \(>= [^)]+\)(,|$)" <<< "$depends" ||
    fail "Depends \"$depends\" does not name $library with a version"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
grep -q '^ Description: .' "$work/info" || fail "no Description in dpkg-deb -I"

# The files, all owned by root.
dpkg-deb -c "$deb" > "$work/contents"
expect_entry() {
  grep -Eq "^$1 root/root +[0-9]+ [-0-9]+ [:0-9]+ \./$2\$" "$work/contents" ||
    fail "no $1 root/root ./$2 in the package"
}
expect_entry -rwxr-xr-x usr/bin/korvane
expect_entry -rwxr-xr-x usr/bin/korvane-areas
expect_entry -rw-r--r-- usr/share/man/man1/korvane.1.gz
expect_entry -rw-r--r-- usr/share/man/man1/korvane-areas.1.gz
expect_entry -rw-r--r-- usr/share/doc/korvane/copyright
expect_entry -rw-r--r-- usr/share/doc/korvane/changelog.gz
expect_entry -rw-r--r-- usr/share/doc/korvane/README.md
expect_entry -rw-r--r-- usr/share/lintian/overrides/korvane
if grep -Ev ' root/root ' "$work/contents"; then fail "files not owned by root/root"; fi
for unwanted in usr/share/man/man1/korvane.1 usr/share/man/man1/korvane-areas.1 \
  usr/share/doc/korvane/LICENSE; do
  if grep -q " \./$unwanted\$" "$work/contents"; then fail "./$unwanted is in the package"; fi
done

dpkg-deb -x "$deb" "$work/root"

# gzip -9n: the header says best compression (XFL 2) and holds no name (FLG 0) and no
# time (MTIME 0); inside is the file of the source tree.
expect_gzip() {
  local header
  header=$(od -An -tx1 -N10 "$work/root/$1" | tr -d ' \n')
  [ "$header" = "1f8b0800000000000203" ] ||
    fail "the gzip header of $1 is $header, not that of gzip -9n"
  gzip -dc "$work/root/$1" | cmp -s - "$source/$2" || fail "$1 does not hold $2"
}
expect_gzip usr/share/man/man1/korvane.1.gz docs/korvane.1
expect_gzip usr/share/man/man1/korvane-areas.1.gz docs/korvane-areas.1
expect_gzip usr/share/doc/korvane/changelog.gz packaging/changelog
changelog_version=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "packaging/changelog begins with version $changelog_version, not $version"
# The latest entry is signed by the maintainer the control file names.
gzip -dc "$work/root/usr/share/doc/korvane/changelog.gz" > "$work/changelog"
signed=$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)
[ "$signed" = "$(field Maintainer)" ] ||
  fail "the changelog is signed by \"$signed\", the control file names \"$(field Maintainer)\""
cmp -s "$work/root/usr/share/doc/korvane/copyright" "$source/packaging/copyright" ||
  fail "the copyright file is not packaging/copyright"

program="$work/root/usr/bin/korvane"
for stripped in korvane korvane-areas; do
  if readelf -S "$work/root/usr/bin/$stripped" | grep -q '\.debug_'; then
    fail "usr/bin/$stripped is not stripped"
  fi
done

# korvane-areas names its version, the package's.
areas_version=$("$work/root/usr/bin/korvane-areas" --version 2>&1) || true
[ "$areas_version" = "korvane-areas $version" ] ||
  fail "usr/bin/korvane-areas --version printed \"$areas_version\""

# With fewer than two arguments the program prints its usage text, ends with status 0
# and leaves the current directory as it was.
mkdir "$work/run"
status=0
(cd "$work/run" && "$program" < /dev/null > "$work/usage" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "usr/bin/korvane without arguments ended with status $status"
grep -q '^Usage: KORVANE FileList DiskDir \[Maximum Lines\] \[-V\]' "$work/usage" ||
  fail "usr/bin/korvane printed no usage text: $(cat "$work/usage")"
[ -z "$(ls -A "$work/run")" ] || fail "usr/bin/korvane left files behind: $(ls -A "$work/run")"

if [ "$failures" -ne 0 ]; then
  echo "--- dpkg-deb -I"
  cat "$work/info"
  echo "--- dpkg-deb -c"
  cat "$work/contents"
  exit 1
fi
echo "korvane_${version}_${arch}.deb: fields, files, manual page and usage text as expected"
