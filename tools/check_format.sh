#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree is not formatted the way
# .clang-format says (clang-format as Debian 12 ships it). `--fix` formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests bench cmake -name '*.cc' -o -name '*.h' | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
command -v clang-format > /dev/null || { echo "clang-format is not installed"; exit 1; }
# One run for all files; each finding names its file first.
findings=$(clang-format --dry-run -Werror "${files[@]}" 2>&1 || true)
unformatted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<< "$findings" | sort -u)
if [ -n "$unformatted" ]; then
  echo "Not formatted as .clang-format says (tools/check_format.sh --fix formats them):"
  printf '  %s\n' $unformatted
  exit 1
fi
