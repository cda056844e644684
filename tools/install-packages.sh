#!/usr/bin/env bash
# install-packages.sh [--test | --fuzz] [--list]: installs the Debian packages that
# building and running KORVANE need, when they are missing (what tools/demo.sh needs);
# with --test also what the tests need (tools/test.sh); with --fuzz also clang and the
# libFuzzer runtime for bench/fuzz/run.sh. --list prints the packages, one a line,
# instead of installing them. Run as root, or as a user who may use sudo.
set -euo pipefail

packages=(
  # building
  build-essential cmake pkg-config libarchive-dev liblhasa-dev zlib1g-dev
  libcli11-dev libxxhash-dev nlohmann-json3-dev
  # the archivers KORVANE runs for the formats it does not read itself
  unzip arj lhasa arc nomarch unar 7zip
)
test_packages=(
  # the tests themselves, and the format and layering checks
  libgtest-dev python3 clang-format
  # checking the manual page (groff) and making the Debian package (dpkg-shlibdeps)
  groff-base dpkg-dev
  # only for making archives in the tests (jlha-utils brings a Java runtime), and
  # counting system calls in the benchmark
  zip jlha-utils strace
  # reading the run's report in the tests
  jq
)
list=false
for option in "$@"; do
  case "$option" in
    --test) packages+=("${test_packages[@]}") ;;
    --fuzz) packages+=("${test_packages[@]}" clang libclang-rt-14-dev) ;;
    --list) list=true ;;
    *)
      echo "usage: $0 [--test | --fuzz] [--list]" >&2
      exit 2
      ;;
  esac
done
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
