#!/usr/bin/env bash
# demo_packages_test.sh SOURCE_DIR: the packages tools/demo.sh installs are what
# building and running need, and nothing the tests alone use; resolved with everything
# they depend on (recommendations left out, as the install leaves them out), they
# bring no Java runtime (jlha-utils, a test tool, would).
set -euo pipefail
source=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mapfile -t demo < <("$source/tools/install-packages.sh" --list)
[ ${#demo[@]} -gt 0 ] || fail "tools/install-packages.sh --list names no package"
for tool in libgtest-dev googletest clang-format strace zip jlha-utils groff-base dpkg-dev jq; do
  for p in "${demo[@]}"; do
    [ "$p" != "$tool" ] || fail "the demo installs $tool, a test tool"
  done
done
grep -q '^tools/install-packages.sh$' "$source/tools/demo.sh" ||
  fail "tools/demo.sh does not install the packages of tools/install-packages.sh alone"

if ! command -v apt-cache > /dev/null; then
  echo "SKIP: no apt-cache to resolve the packages with"
  exit 77
fi
if ! apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${demo[@]}" > "${TMPDIR:-/tmp}/demo-depends.$$" 2>&1; then
  cat "${TMPDIR:-/tmp}/demo-depends.$$"
  rm -f "${TMPDIR:-/tmp}/demo-depends.$$"
  fail "apt-cache cannot resolve the demo's packages"
else
  java=$({ grep -Eo '(default-jre|openjdk)[^ >]*' "${TMPDIR:-/tmp}/demo-depends.$$" || true; } |
    sort -u | tr '\n' ' ')
  rm -f "${TMPDIR:-/tmp}/demo-depends.$$"
  [ -z "$java" ] || fail "the demo's packages bring a Java runtime: $java"
fi

[ "$failures" -eq 0 ] || exit 1
echo "demo packages: ${demo[*]}"
