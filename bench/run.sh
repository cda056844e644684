#!/bin/sh
# The benchmark; see bench/README.md and bench/run.sh --help.
exec python3 "$(dirname "$0")/run.py" "$@"
