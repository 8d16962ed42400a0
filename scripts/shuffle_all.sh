#!/usr/bin/env bash
# Runs every test binary of a build whole, once per shuffle seed and once
# repeated twice in the declared order, and prints a table of the results.
# A case that leans on what an earlier one left behind fails here even when
# CI's shards, each with its one seed, happen to hide it.
#
#   scripts/shuffle_all.sh [-b BUILD_DIR] [-j JOBS] [-s "SEEDS"] [BINARY...]
#
# BUILD_DIR defaults to build/test (the sanitizer build of ./dev test), JOBS
# (binaries run at once) to 3, SEEDS to "1 2 3 4 5 7"; with no BINARY every
# test_* program of the build runs. Each run's output lands in
# BUILD_DIR/shuffle-logs/<binary>.<run>.log. Exits 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

build=build/test
jobs=3
seeds="1 2 3 4 5 7"
while getopts "b:j:s:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    s) seeds=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-j JOBS] [-s \"SEEDS\"] [BINARY...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "shuffle_all: -j needs a positive number" >&2; exit 2; }
for s in $seeds; do
  [[ $s =~ ^[0-9]+$ ]] || { echo "shuffle_all: seed '$s' is not a number" >&2; exit 2; }
done

binaries=()
if (($#)); then
  for b in "$@"; do binaries+=("$build/$(basename "$b")"); done
else
  for b in "$build"/test_*; do [ -x "$b" ] && [ -f "$b" ] && binaries+=("$b"); done
fi
((${#binaries[@]})) || { echo "shuffle_all: no test binaries in $build" >&2; exit 2; }
for b in "${binaries[@]}"; do
  [ -x "$b" ] || { echo "shuffle_all: $b is not a built test binary" >&2; exit 2; }
done

# The environment ./dev test gives each binary.
export VL_HEADLESS=1 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

logs=$build/shuffle-logs
mkdir -p "$logs"
runs=()
for s in $seeds; do runs+=("seed$s"); done
runs+=("repeat2")

# One line per run: binary, run, result, and the failed cases.
results=$(mktemp)
trap 'rm -f "$results"' EXIT

run_one() {  # binary run
  local bin=$1 run=$2 name log args rc=0
  name=$(basename "$bin")
  log=$logs/$name.$run.log
  if [ "$run" = repeat2 ]; then
    args=(--gtest_repeat=2)
  else
    args=(--gtest_shuffle --gtest_random_seed="${run#seed}")
  fi
  # Test data lands in the binary's working directory, as under ctest.
  (cd "$build" && "./$name" --gtest_brief=1 "${args[@]}") >"$log" 2>&1 || rc=$?
  local failed
  failed=$(grep -E '^\[  FAILED  \] [A-Za-z0-9_/.]+' "$log" | grep -v ' listed below' |
           awk '{print $4}' | sort -u | tr '\n' ' ' || true)
  if [ $rc -eq 0 ]; then
    echo "$name $run pass" >>"$results"
  else
    echo "$name $run FAIL(rc=$rc) ${failed:-(no case named: see $log)}" >>"$results"
  fi
}

active=0
for bin in "${binaries[@]}"; do
  for run in "${runs[@]}"; do
    run_one "$bin" "$run" &
    active=$((active + 1))
    if ((active >= jobs)); then
      wait -n || true
      active=$((active - 1))
    fi
  done
done
wait || true

# The table: one row per binary, one column per run.
printf '%-16s' binary
for run in "${runs[@]}"; do printf ' %-8s' "$run"; done
printf '\n'
status=0
for bin in "${binaries[@]}"; do
  name=$(basename "$bin")
  printf '%-16s' "$name"
  for run in "${runs[@]}"; do
    line=$(grep -E "^$name $run " "$results" | head -1)
    case $line in
      *" pass") printf ' %-8s' pass ;;
      *) printf ' %-8s' FAIL; status=1 ;;
    esac
  done
  printf '\n'
done
if ((status)); then
  echo
  echo "failed runs (logs in $logs):"
  grep -v ' pass$' "$results" | sort
fi
exit $status
