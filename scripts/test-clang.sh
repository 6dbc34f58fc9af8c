#!/usr/bin/env bash
# The second toolchain: builds everything, tests included, with clang and libc++ (the
# compiler and C++ library of macOS) and runs the native suite with it. The portable
# POSIX fallbacks replace Linux's own calls in this build (OSTRIMO_PORTABLE_POSIX), so
# they are compiled and tested too. GoogleTest is built from its Debian source against
# libc++ (Debian's libgtest is built against libstdc++); Google Benchmark has no source
# package, so the benchmarks are left out here.
#   CLANG_BUILD_DIR  the build (default build-clang)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
BUILD=${CLANG_BUILD_DIR:-build-clang}
jobs=$(nproc)
start=$SECONDS

# -O1: this build checks that the code compiles, links and passes with another compiler
# and C++ library; full optimisation would only lengthen the leg.
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="-stdlib=libc++" -DCMAKE_EXE_LINKER_FLAGS="-stdlib=libc++" \
  -DCMAKE_SHARED_LINKER_FLAGS="-stdlib=libc++" -DOSTRIMO_GTEST_SOURCE=/usr/src/googletest \
  -DOSTRIMO_BUILD_BENCH=OFF -DOSTRIMO_PORTABLE_POSIX=ON "${CMAKE_LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j"$jobs"
echo "clang + libc++ build: $((SECONDS - start)) s"
scripts/ctest-timed.sh "$BUILD" --output-on-failure -j"$test_jobs" --timeout 600
echo "clang + libc++ leg: $((SECONDS - start)) s"
