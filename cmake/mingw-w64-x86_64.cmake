# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the -posix compilers: their
# C++ runtime has std::thread and std::mutex), against the dependencies that
# scripts/windows-deps.sh builds into its cache, and runs the built programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_host}-g++-posix)
set(CMAKE_RC_COMPILER ${_host}-windres)
set(CMAKE_AR ${_host}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_host}-gcc-ranlib-posix CACHE FILEPATH "")

if(DEFINED ENV{OSTRIMO_WINDOWS_CACHE})
  set(_cache "$ENV{OSTRIMO_WINDOWS_CACHE}")
else()
  set(_cache "$ENV{HOME}/.cache/ostrimo-windows")
endif()
set(OSTRIMO_WINDOWS_CACHE "${_cache}" CACHE PATH "Where scripts/windows-deps.sh keeps the built dependencies")

# The MinGW sysroot and the dependency prefixes only: never the build machine's /usr/include.
set(CMAKE_FIND_ROOT_PATH /usr/${_host} ${OSTRIMO_WINDOWS_CACHE}/current/headers
    ${OSTRIMO_WINDOWS_CACHE}/current/gtest ${OSTRIMO_WINDOWS_CACHE}/current/tcltk)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test discovery and ctest run the Windows programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
