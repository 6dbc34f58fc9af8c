#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for the given number of CPU seconds, starting from a copy of its seed
# corpus in fuzz/corpus/<target>/ (new inputs go to the copy, never into the checkout).
#
#   scripts/fuzz.sh SECONDS [TARGET...]      (no targets: all of them)
#
# Environment: FUZZ_BUILD_DIR (build-fuzz), FUZZ_JOBS (targets at once; nproc),
# FUZZ_NICE (niceness of the runs; 0), FUZZ_WALL_LIMIT (wall seconds before a run is
# stopped anyway; 4 x SECONDS + 60), FUZZ_TIMEOUT (wall seconds one input may take; 60:
# libFuzzer measures wall time, and on a loaded machine a run at low priority can wait
# seconds for a core). A crash, a sanitizer report, a failed check or an input slower
# than that fails the run; the input is kept in
# <build>/runs/<target>/ as crash-*, oom-* or timeout-*. Rerun one with
#   <build>/fuzz/fuzz_<target> <that file>
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
SECONDS_EACH=$1
shift
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${FUZZ_JOBS:-$(nproc)}
NICENESS=${FUZZ_NICE:-0}
WALL_LIMIT=${FUZZ_WALL_LIMIT:-$((4 * SECONDS_EACH + 60))}
TIMEOUT=${FUZZ_TIMEOUT:-60}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  source scripts/build-env.sh
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DOSTRIMO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${CMAKE_LAUNCHER[@]}" >/dev/null
fi
if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  read -r -a TARGETS <<<"$(tr ';' ' ' <"$BUILD/fuzz_targets.txt")"
fi
cmake --build "$BUILD" -j"$(nproc)" --target "${TARGETS[@]/#/fuzz_}" >/dev/null

TICKS=$(getconf CLK_TCK)
# CPU seconds (user + system) that process $1 has used so far.
cpu_seconds() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  # After the parenthesised name, utime and stime are the 12th and 13th fields.
  read -r -a fields <<<"${stat##*) }"
  echo $(((fields[11] + fields[12]) / TICKS))
}

# Runs one target; writes its figures to <run>/summary and gives 0 when it found nothing.
run_target() {
  local target=$1 run="$BUILD/runs/$1"
  rm -rf "$run"
  mkdir -p "$run/corpus"
  cp fuzz/corpus/"$target"/* "$run/corpus/"
  local started=$SECONDS
  nice -n "$NICENESS" "$BUILD/fuzz/fuzz_$target" -max_total_time="$WALL_LIMIT" -timeout="$TIMEOUT" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$run/" "$run/corpus" >"$run/log" 2>&1 &
  local pid=$! cpu=0
  # libFuzzer counts wall time; the limit here is CPU time, so that a loaded machine
  # still gives each target the same amount of work. SIGINT ends a run with its figures.
  while kill -0 "$pid" 2>/dev/null; do
    cpu=$(cpu_seconds "$pid")
    if [ "$cpu" -ge "$SECONDS_EACH" ]; then
      kill -INT "$pid" 2>/dev/null || true
      break
    fi
    sleep 1
  done
  local status=0
  wait "$pid" || status=$?
  local execs corpus crashes
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -1)
  corpus=$(find "$run/corpus" -type f | wc -l)
  crashes=$(find "$run" -maxdepth 1 \( -name 'crash-*' -o -name 'oom-*' -o -name 'timeout-*' -o -name 'leak-*' \) | wc -l)
  # 72 is libFuzzer's exit code for the interruption above.
  if [ "$status" -ne 0 ] && [ "$status" -ne 72 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  echo "$target cpu_s=$cpu wall_s=$((SECONDS - started)) execs=${execs:-0} corpus=$corpus crashes=$crashes" >"$run/summary"
  [ "$crashes" -eq 0 ]
}

failed=()
running=0
for target in "${TARGETS[@]}"; do
  if [ ! -d "fuzz/corpus/$target" ]; then
    echo "fuzz: no seed corpus for $target" >&2
    exit 2
  fi
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait || true

for target in "${TARGETS[@]}"; do
  summary="$BUILD/runs/$target/summary"
  if [ -f "$summary" ]; then cat "$summary"; else echo "$target: did not finish"; fi
  if [ ! -f "$summary" ] || ! grep -q ' crashes=0$' "$summary"; then
    failed+=("$target")
    echo "--- $target: the end of $BUILD/runs/$target/log" >&2
    tail -n 40 "$BUILD/runs/$target/log" >&2 || true
  fi
done
echo "fuzz: $((${#TARGETS[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
