# Sourced by the set-up and the test legs: compiler caching shared by every build of
# the test command. ccache keys on paths relative to the checkout (CCACHE_BASEDIR) and
# leaves the build folder out of the key even for -g builds (CCACHE_NOHASHDIR), so a
# fresh clone elsewhere, as on CI, hits the same cache (~/.cache/ccache unless
# CCACHE_DIR says otherwise; CI keeps that folder between runs).
# Gives CMAKE_LAUNCHER: the cmake arguments that turn the cache on (empty without ccache).
CMAKE_LAUNCHER=()
if command -v ccache >/dev/null 2>&1 && [ "${OSTRIMO_CCACHE:-1}" != 0 ]; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  CMAKE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# New build folders use Ninja where it is installed: it starts every compiler run whose
# inputs are ready, where make finishes one library before it starts the next, which left
# one of two cores idle for much of a build. A folder configured before keeps the
# generator it was made with (cmake ignores this variable for an existing cache).
if command -v ninja >/dev/null 2>&1; then
  export CMAKE_GENERATOR=Ninja
fi

# leg_seconds START: the seconds since START (a value of $SECONDS), for the leg times.
leg_seconds() { echo $((SECONDS - $1)); }

# How many tests ctest runs at once: twice the cores. Most tests spend their time waiting
# on child processes, X servers and time limits rather than computing, so two per core
# keep both cores busy (OSTRIMO_TEST_JOBS overrides).
test_jobs=${OSTRIMO_TEST_JOBS:-$(($(nproc) * 2))}
