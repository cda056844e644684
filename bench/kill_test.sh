#!/bin/sh
# The kill test; see bench/README.md and bench/kill_test.sh --help.
exec python3 "$(dirname "$0")/kill_test.py" "$@"
