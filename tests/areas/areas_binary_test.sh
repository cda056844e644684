#!/usr/bin/env bash
# areas_binary_test.sh KORVANE_AREAS: the built korvane-areas as a process: its exit
# statuses for help, version, bad usage, an area that is fine and one that fails, and
# a standard output that cannot be written (status 2) or is closed, and a run of an
# area with korvane named by a relative path.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {
  local want=$1
  shift
  local status=0
  "$@" > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: $* ended with status $status, not $want"
    cat "$work/out" "$work/err"
    failures=$((failures + 1))
  fi
}
mkdir "$work/files"
: > "$work/DIR1"
printf 'DIR1 files\n' > "$work/good"
printf 'DIR1 files\nDIR2 missing\n' > "$work/bad"

expect 0 "$program" --help
expect 0 "$program" --version
expect 1 "$program"
expect 1 "$program" --areas "$work/good" --max-lines 97 --list-areas
expect 1 "$program" --areas "$work/none" --list-areas
expect 0 "$program" --areas "$work/good" --list-areas
expect 0 "$program" --areas "$work/good" --check
expect 4 "$program" --areas "$work/bad" --list-areas
expect 2 sh -c '"$0" --areas "$1" --list-areas > /dev/full' "$program" "$work/good"
expect 0 sh -c '"$0" --areas "$1" --list-areas >&-' "$program" "$work/good"
# The areas run in directories of their own: a relative --korvane still names it.
expect 0 sh -c 'cd "$(dirname "$0")" && ./korvane-areas --areas "$1" --korvane ./korvane' \
  "$program" "$work/good"
[ "$failures" -eq 0 ] && echo "korvane-areas: every exit status as documented"
exit $((failures != 0))
