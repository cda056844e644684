#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running KORVANE need, when
# they are missing; with --fuzz also clang and the libFuzzer runtime for
# bench/fuzz/run.sh (the tests need neither). Run as root, or as a user who may use sudo.
set -euo pipefail

packages=(
  # building and testing
  build-essential cmake pkg-config libgtest-dev libarchive-dev liblhasa-dev zlib1g-dev python3
  libcli11-dev libxxhash-dev nlohmann-json3-dev
  clang-format
  # checking the manual page (groff) and making the Debian package (dpkg-shlibdeps)
  groff-base dpkg-dev
  # the archivers KORVANE runs for the formats libarchive does not read
  unzip arj lhasa arc nomarch unar 7zip
  # only for making archives in the tests, and counting system calls in the benchmark
  zip jlha-utils strace
  # reading the run's report in the tests
  jq
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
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
