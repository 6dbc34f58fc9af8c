#!/usr/bin/env bash
# Sets up, then runs every test (unit tests, the executables against a fake ffmpeg,
# and end-to-end runs with the real ffmpeg).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
# The window's worker threads and the posting between threads under ThreadSanitizer: a
# separate, small build of only those tests.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRIMO_SANITIZE=thread -DOSTRIMO_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$(nproc)" --target window_runner_test tk_session_test fake_media_tool
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan -R "^(WindowRunnerTest|WindowProgressTest|TkSessionTest)[.]" --output-on-failure \
  -j"$(nproc)" --timeout 600
