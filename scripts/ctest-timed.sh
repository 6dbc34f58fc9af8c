#!/usr/bin/env bash
# Runs ctest on a build folder and then lists the ten slowest tests of that run, so the
# test command's time stays visible test by test.
#   scripts/ctest-timed.sh BUILD_DIR [CTEST ARGUMENTS...]
set -euo pipefail
build=$1
shift
log="$build/Testing/ctest-output.log"
mkdir -p "$build/Testing"
status=0
ctest --test-dir "$build" "$@" 2>&1 | tee "$log" || status=$?
# "  12/301 Test  #17: Name .........   Passed    3.21 sec"
echo "The ten slowest tests in $build (seconds):"
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" | sort -rn |
  awk 'NR <= 10 { printf "  %8.2f  %s\n", $1, $2 }'  # awk reads to the end: no SIGPIPE for sort
exit "$status"
