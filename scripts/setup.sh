#!/usr/bin/env bash
# Installs the Debian packages Ostrimo needs (only those missing), configures and
# builds it, and makes the sample clip the README's first command converts.
# Idempotent: a second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake make pkg-config googletest libgtest-dev libbenchmark-dev libfmt-dev nlohmann-json3-dev
          libboost-dev tcl8.6-dev tk8.6-dev ffmpeg xvfb xauth tmux hyperfine python3 procps
          help2man librsvg2-bin desktop-file-utils dpkg-dev file clang libclang-rt-14-dev
          slurm-wlm munge)

scripts/install-packages.sh "${PACKAGES[@]}"

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
# The same program without the statistics store and the live preview, beside the main
# build (the tests look for "<build>-minimal/ostrimo") to check the command line without them.
cmake -S . -B "$BUILD_DIR-minimal" -DCMAKE_BUILD_TYPE=Release -DOSTRIMO_WITH_STATS=OFF \
  -DOSTRIMO_WITH_PREVIEW=OFF -DOSTRIMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR-minimal" -j"$(nproc)" --target ostrimo

mkdir -p sample
if [ ! -s sample/sample.mp4 ]; then
  # Three seconds of ffmpeg's own test picture and a tone: something to convert.
  ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:duration=3 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest sample/sample.mp4
fi
