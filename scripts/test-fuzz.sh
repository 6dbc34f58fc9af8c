#!/usr/bin/env bash
# The test command's fuzzing leg: every fuzz target for 15 CPU seconds from its seed
# corpus (scripts/fuzz.sh), two at a time on a two-core machine: about a minute and a
# half on two cores besides the build. Longer runs: scripts/fuzz.sh SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz} scripts/fuzz.sh 15
