#!/usr/bin/env bash
# Runs the tests again under sanitizers, each build in a directory of its own:
#   build-asan  every test, under AddressSanitizer + UndefinedBehaviorSanitizer (with
#               LeakSanitizer); the programs the tests start are built the same way
#   build-tsan  the tests with threads: the window's conversion worker, posting to the
#               Tk thread, the conversion core (its runner cancelled from another
#               thread) and the child processes it reads, under ThreadSanitizer
# Every report goes to a file under <build>/sanitizer-reports, also from programs a test
# starts and whose output it keeps to itself; any report fails the run.
# Neither build makes the benchmarks or the packaging (nothing there for a sanitizer to
# check); objects come from the shared compiler cache when unchanged.
#   scripts/test-sanitizers.sh [address|thread]   (no argument: both)
# Called by scripts/test.sh after the plain build's tests, one leg each.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
jobs=$(nproc)
which=${1:-both}

configure() {  # configure BUILD_DIR SANITIZERS
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DOSTRIMO_SANITIZE="$2" -DOSTRIMO_BUILD_BENCH=OFF -DOSTRIMO_BUILD_PACKAGING=OFF "${CMAKE_LAUNCHER[@]}" >/dev/null
}

fresh_reports() {  # fresh_reports BUILD_DIR: an empty folder for the reports
  rm -rf "$1/sanitizer-reports"
  mkdir -p "$1/sanitizer-reports"
  echo "$PWD/$1/sanitizer-reports"
}

check_reports() {  # check_reports BUILD_DIR NAME: fails when any report was written
  local reports
  reports=$(find "$1/sanitizer-reports" -type f)
  if [ -n "$reports" ]; then
    echo "$2: reports in $1/sanitizer-reports:" >&2
    while IFS= read -r report; do cat "$report" >&2; done <<<"$reports"
    return 1
  fi
  echo "$2: no reports"
}

if [ "$which" = address ] || [ "$which" = both ]; then
start=$SECONDS
configure build-asan address,undefined
cmake --build build-asan -j"$jobs"
reports=$(fresh_reports build-asan)
# One test preloads a library into the program to hide Tcl/Tk, which puts it before the
# AddressSanitizer runtime in the load order; that library only wraps dlopen.
ASAN_OPTIONS="log_path=$reports/asan:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0" \
  UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1" \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0" \
  scripts/ctest-timed.sh build-asan --output-on-failure -j"$test_jobs" --timeout 900
check_reports build-asan "AddressSanitizer + UndefinedBehaviorSanitizer"
echo "AddressSanitizer + UndefinedBehaviorSanitizer leg: $((SECONDS - start)) s"
fi

if [ "$which" = thread ] || [ "$which" = both ]; then
start=$SECONDS
configure build-tsan thread
cmake --build build-tsan -j"$jobs" --target window_runner_test tk_session_test conversion_test platform_test \
  fake_media_tool
reports=$(fresh_reports build-tsan)
TSAN_OPTIONS="log_path=$reports/tsan:halt_on_error=1:second_deadlock_stack=1" \
  scripts/ctest-timed.sh build-tsan --output-on-failure -j"$test_jobs" --timeout 900 \
  -R "^(WindowRunnerTest|WindowProgressTest|TkSessionTest|Runner|LastErrorLine|ConversionPlan|MediaTools|MissingEncoderTest|Progress|ChildProcess)[.]"
check_reports build-tsan "ThreadSanitizer"
echo "ThreadSanitizer leg: $((SECONDS - start)) s"
fi
