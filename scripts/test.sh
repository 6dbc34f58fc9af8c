#!/usr/bin/env bash
# Sets up, then runs every test (unit tests, the executables against a fake ffmpeg,
# and end-to-end runs with the real ffmpeg), then the same suite under the sanitizers,
# built with clang and libc++, the fuzz targets briefly, and last the Windows build with
# its suite under Wine. Each leg prints its wall time; the total comes at the end, also
# when a leg fails (the command stops at the first failing leg).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
jobs=$(nproc)
started=$SECONDS
times=()

summary() {
  local status=$?
  echo
  echo "== Leg times (wall)"
  local line
  for line in "${times[@]}"; do echo "  $line"; done
  echo "  total: $(leg_seconds "$started") s$([ "$status" -eq 0 ] || echo " (stopped by a failure)")"
}
trap summary EXIT

# leg NAME COMMAND...: runs one leg and keeps its time.
leg() {
  local name=$1 leg_start=$SECONDS
  shift
  echo "== $name"
  local status=0
  "$@" || status=$?
  times+=("$name: $(leg_seconds "$leg_start") s$([ "$status" -eq 0 ] || echo " FAILED")")
  echo "== $name: $(leg_seconds "$leg_start") s"
  return "$status"
}

native_tests() {
  scripts/ctest-timed.sh build --output-on-failure -j"$test_jobs" --timeout 600
}

leg "set-up and build" scripts/setup.sh all
leg "native tests" native_tests
leg "AddressSanitizer + UndefinedBehaviorSanitizer" scripts/test-sanitizers.sh address
leg "ThreadSanitizer" scripts/test-sanitizers.sh thread
leg "clang + libc++" scripts/test-clang.sh
leg "fuzzing" scripts/test-fuzz.sh
leg "Windows under Wine" scripts/test-windows.sh
