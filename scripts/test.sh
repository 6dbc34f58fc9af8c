#!/usr/bin/env bash
# Sets up, then runs every test (unit tests, the executables against a fake ffmpeg,
# and end-to-end runs with the real ffmpeg), then the same suite under the sanitizers,
# the fuzz targets, and last the Windows build with its suite under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
scripts/test-sanitizers.sh
scripts/test-fuzz.sh
scripts/test-windows.sh
