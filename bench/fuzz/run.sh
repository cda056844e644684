#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in a build folder of their own, then fuzzes each for
# the given time from its seeds and its regressions, a few at a time, and prints what
# each run did. An input that makes a target fail is kept under
# <build>/findings/<target>/; the script then ends with status 1.
#
#   bench/fuzz/run.sh                        # every target, 180 s each
#   bench/fuzz/run.sh --time 600 hyp_reader  # one target, ten minutes
#
# Options: --time SECONDS (per target), --jobs N (targets fuzzed at once, default 4),
# --build DIR (default build-fuzz in the source tree). The corpus each run grows is kept
# in <build>/corpus/<target>/ and is the starting point of the next run.
set -euo pipefail
cd "$(dirname "$0")/../.."

all_targets=(text_reader dir_line command_line description shell_line hyp_reader
             arj_header arj_reader zoo_reader zip_reduce zip_directory lzh_header
             libarchive_reader member_list)
seconds=180
jobs=4
build=build-fuzz
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [ -f "bench/fuzz/${t}_fuzz.cc" ] || { echo "no such fuzz target: $t" >&2; exit 2; }
done
tools/install-packages.sh --fuzz

mkdir -p "$build/logs"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_FUZZ=ON > "$build/logs/configure.log" 2>&1 ||
  { cat "$build/logs/configure.log"; exit 1; }
cmake --build "$build" -j 8 --target "${targets[@]/%/_fuzz}"

# Fuzzes one target and leaves libFuzzer's exit status in <build>/logs/<target>.status.
fuzz_one() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  local inputs=("$corpus" "bench/fuzz/seeds/$target")
  [ -d "bench/fuzz/regressions/$target" ] && inputs+=("bench/fuzz/regressions/$target")
  # The private folders of the archive targets go into a temporary folder of this run.
  # An input still running after 30 s is a hang: the parsers take milliseconds, and the
  # margin is for a machine that other work stalls now and then.
  local tmp status=0
  tmp=$(mktemp -d)
  TMPDIR=$tmp "$build/bench/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${inputs[@]}" > "$build/logs/$target.log" 2>&1 || status=$?
  rm -rf "$tmp"
  echo "$status" > "$build/logs/$target.status"
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $t for $seconds s"
  fuzz_one "$t" &
done
wait

# What each run did, from libFuzzer's last status line and its final statistics.
printf '\n%-17s %6s %12s %8s %6s %7s %7s %s\n' target seconds executions exec/s cov \
  features corpus findings
field() { sed -n "s/.* $1: *\([0-9]*\).*/\1/p" <<< "$last"; }
stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  # A slow unit is libFuzzer's note of the slowest input so far, not a failure.
  findings=$(find "$build/findings/$t" -type f ! -name 'slow-unit-*' | wc -l)
  printf '%-17s %6s %12s %8s %6s %7s %7s %s\n' "$t" "$seconds" \
    "$(stat number_of_executed_units)" "$(stat average_exec_per_sec)" "$(field cov)" \
    "$(field ft)" "$(field corp)" "$findings"
done
failed=()
for t in "${targets[@]}"; do
  [ "$(cat "$build/logs/$t.status")" = 0 ] || failed+=("$t")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo
  for t in "${failed[@]}"; do
    echo "$t failed: see $build/logs/$t.log; the input is in $build/findings/$t/"
  done
  echo "Fix the fault, then keep the input in bench/fuzz/regressions/<target>/."
  exit 1
fi
