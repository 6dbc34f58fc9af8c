#!/usr/bin/env bash
# Installs the Debian packages Ostrimo needs (only those missing), configures and
# builds it, and makes the sample clip the README's first command converts.
#   scripts/setup.sh programs   what the demo needs: the packages to build and run the
#                               programs, and ostrimo with the two preview tools
#   scripts/setup.sh [all]      what the tests need besides: their packages, every
#                               target, and the minimal build the tests look for at
#                               "<build>-minimal/ostrimo"
# Idempotent: a second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=${1:-all}

PROGRAM_PACKAGES=(g++ cmake make ninja-build libfmt-dev nlohmann-json3-dev tcl8.6-dev tk8.6-dev ffmpeg)
TEST_PACKAGES=(ccache pkg-config googletest libgtest-dev libbenchmark-dev libboost-dev xvfb xauth tmux hyperfine
               tkdnd libx11-dev x11-utils python3 procps help2man librsvg2-bin desktop-file-utils dpkg-dev file clang libclang-rt-14-dev
               libc++-dev libc++abi-dev slurm-wlm munge)
BUILD_DIR=${BUILD_DIR:-build}
PROGRAMS=(ostrimo terminal_video_preview video_preview)

make_sample() {
  mkdir -p sample
  if [ ! -s sample/sample.mp4 ]; then
    # Three seconds of ffmpeg's own test picture and a tone: something to convert.
    ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
      -f lavfi -i sine=frequency=440:duration=3 \
      -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest sample/sample.mp4
  fi
}

case "$MODE" in
  programs)
    scripts/install-packages.sh "${PROGRAM_PACKAGES[@]}"
    source scripts/build-env.sh
    # A build folder the tests made already keeps its tests; a new one gets the
    # programs alone, without the test packages.
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
      cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DOSTRIMO_BUILD_TESTS=OFF >/dev/null
    fi
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${PROGRAMS[@]}"
    ;;
  all)
    scripts/install-packages.sh "${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    source scripts/build-env.sh
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DOSTRIMO_BUILD_TESTS=ON "${CMAKE_LAUNCHER[@]}" >/dev/null
    cmake --build "$BUILD_DIR" -j"$(nproc)"
    # The same program without the statistics store and the live preview, beside the
    # main build, to check the command line without them.
    cmake -S . -B "$BUILD_DIR-minimal" -DCMAKE_BUILD_TYPE=Release -DOSTRIMO_WITH_STATS=OFF \
      -DOSTRIMO_WITH_PREVIEW=OFF -DOSTRIMO_BUILD_TESTS=OFF "${CMAKE_LAUNCHER[@]}" >/dev/null
    cmake --build "$BUILD_DIR-minimal" -j"$(nproc)" --target ostrimo
    ;;
  *)
    echo "usage: scripts/setup.sh [programs|all]" >&2
    exit 2
    ;;
esac
make_sample
