#!/usr/bin/env bash
# The main job: sets up what the programs need (no tests), then converts the sample
# clip to WebM as a user would.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh programs
rm -f sample/sample_converted.webm
./build/ostrimo sample/sample.mp4 -f WebM -p "Fast VP9"
