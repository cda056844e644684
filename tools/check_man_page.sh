#!/usr/bin/env bash
# Fails when groff, with every warning turned on, has anything to say about the manual
# page (docs/korvane.1, or the page named), and shows what it said.
set -euo pipefail
page=${1:-"$(dirname "$0")/../docs/korvane.1"}
command -v groff > /dev/null || { echo "groff is not installed (Debian: groff-base)"; exit 1; }
# groff ends with status 0 after a warning: what it writes decides.
warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1) || {
  echo "groff failed on $page:"
  echo "$warnings"
  exit 1
}
if [ -n "$warnings" ]; then
  echo "groff -man -ww has warnings about $page:"
  echo "$warnings"
  exit 1
fi
if LC_ALL=C grep -n '[^[:print:][:space:]]' "$page"; then
  echo "$page holds characters outside ASCII; write them as groff escapes"
  exit 1
fi
