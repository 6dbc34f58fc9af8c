#!/usr/bin/env bash
# The Windows leg of the tests: builds Ostrimo for 64-bit Windows with MinGW-w64 and runs
# its whole test suite under Wine, then starts the real ostrimo.exe without arguments and
# looks at its window, converts a clip with it and the Windows ffmpeg, and packs the zip.
# The cross dependencies come from scripts/windows-deps.sh (built once per machine).
#   WINDOWS_BUILD_DIR  the Windows build (default build-windows)
#   BUILD_DIR          the native build that holds the window check (default build)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${OSTRIMO_WINE_DISPLAY:-}" ]; then
  started=$SECONDS
  scripts/windows-deps.sh
  echo "Windows dependencies: $((SECONDS - started)) s"
  # Wine draws the programs' windows on an X server: one private Xvfb for the whole leg,
  # so the Wine server and every program of the leg share it.
  exec env OSTRIMO_WINE_DISPLAY=1 OSTRIMO_WINDOWS_LEG_ELAPSED="$SECONDS" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
# The times below count from the start of the leg, dependencies included.
SECONDS=${OSTRIMO_WINDOWS_LEG_ELAPSED:-0}

CACHE=${OSTRIMO_WINDOWS_CACHE:-$HOME/.cache/ostrimo-windows}
WINDOWS_BUILD_DIR=${WINDOWS_BUILD_DIR:-build-windows}
BUILD_DIR=${BUILD_DIR:-build}
# One test per core under Wine, unlike the native legs: with two per core Wine's process
# starts slowed past a test's 0.3 s limit and hung more often, for little gain.
JOBS=$(nproc)
mkdir -p "$WINDOWS_BUILD_DIR"
WINDOWS_BUILD_DIR=$(cd "$WINDOWS_BUILD_DIR" && pwd)

# A Wine prefix of the build's own, without Wine's Mono/Gecko prompts, quiet, and with
# the Windows ffmpeg and ffprobe on the Windows search path.
export WINEPREFIX="$WINDOWS_BUILD_DIR/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
windows_path() { local path; path=$(readlink -f "$1"); echo "Z:${path//\//\\}"; }
export WINEPATH="$(windows_path "$CACHE/current/ffmpeg/bin")"

# One persistent Wine server for the leg, warmed up before the first test runs (the
# server needs the prefix folder; the first program fills it).
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k || true' EXIT
wine cmd /c exit
echo "Wine ready: $SECONDS s"

cmake -S . -B "$WINDOWS_BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$WINDOWS_BUILD_DIR" -j"$JOBS"
echo "Windows build: $SECONDS s"

# The tests live in sub-folders of the build: Tcl and Tk are found through the search
# path and the two variables Tcl and Tk read first. Wine now and then fails to start a
# process (a test program that never runs, or "Cannot start FFmpeg: Internal error."),
# about one start in a few hundred: a failing test gets two more tries, so a fault of
# ours, which fails every time, still fails the leg. Such a start can also hang until
# the time limit: the slowest test under Wine took up to 55 s on a loaded machine, so
# 90 s ends a hang sooner and still leaves room.
WINEPATH="$WINEPATH;$(windows_path "$WINDOWS_BUILD_DIR")" \
  TCL_LIBRARY="$(windows_path "$WINDOWS_BUILD_DIR/lib/tcl8.6")" TK_LIBRARY="$(windows_path "$WINDOWS_BUILD_DIR/lib/tk8.6")" \
  scripts/ctest-timed.sh "$WINDOWS_BUILD_DIR" --output-on-failure -j"$JOBS" --timeout 90 --repeat until-pass:3
echo "Windows tests: $SECONDS s"

# The package: a zip of the programs and the Tcl/Tk files the window needs, unpacked
# into a folder of its own for the checks below, as a user unpacks it.
work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k || true' EXIT
(cd "$WINDOWS_BUILD_DIR" && cpack -G ZIP >/dev/null)
package=$(ls "$WINDOWS_BUILD_DIR"/ostrimo-*-win64.zip)
contents=$(unzip -Z1 "$package")
for needed in README.txt bin/ostrimo.exe bin/terminal_video_preview.exe bin/video_preview.exe bin/tcl86.dll \
  bin/tk86.dll bin/zlib1.dll lib/tcl8.6/init.tcl lib/tcl8/8.5/msgcat-1.6.1.tm lib/tk8.6/tk.tcl lib/tk8.6/ttk/ttk.tcl; do
  grep -q "/$needed\$" <<<"$contents" || { echo "$package lacks $needed" >&2; exit 1; }
done
unzip -q "$package" -d "$work"
installed=$(ls -d "$work"/ostrimo-*-win64)
wrestool -l "$installed/bin/ostrimo.exe" | grep -q "type=group_icon" \
  || { echo "ostrimo.exe in $package carries no icon" >&2; exit 1; }
echo "Windows package $(basename "$package"): $(grep -c . <<<"$contents") files"

# The window: the unpacked ostrimo.exe without arguments, looked at and dropped on from
# the native side.
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# Wine's occasional failed start (see above) meets these tests too: up to three tries.
cmake --build "$BUILD_DIR" -j"$JOBS" --target wine_window_test >/dev/null
for try in 1 2 3; do
  if OSTRIMO_WINDOWS_PROGRAM="$installed/bin/ostrimo.exe" OSTRIMO_SCREENSHOT="$WINDOWS_BUILD_DIR/wine-window.ppm" \
      OSTRIMO_BUILD_DIR="$(cd "$BUILD_DIR" && pwd)" "$BUILD_DIR/gui/wine_window_test"; then
    break
  fi
  [ "$try" -lt 3 ] || exit 1
  echo "The window tests under Wine failed (try $try of 3); again with a fresh Wine server"
  wineserver -k || true
  wineserver -w || true
  wineserver -p
  rm -f "$installed/bin/settings.json"
done
echo "Windows window: $SECONDS s"

# Real conversions: the H.264/AAC profiles of the unpacked ostrimo.exe with the Windows ffmpeg.
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
for profile in "MP4:Fast H.264:mp4" "MKV:Balanced H.264:mkv" "MOV:Balanced:mov"; do
  IFS=: read -r format name extension <<<"$profile"
  output="$work/out.$extension"
  if ! wine "$installed/bin/ostrimo.exe" "$(windows_path "$work/clip.mp4")" -f "$format" -p "$name" \
      -o "$(windows_path "$work")\\out.$extension" > "$work/log" 2>&1; then
    cat "$work/log"
    echo "ostrimo.exe could not convert to $format / $name" >&2
    exit 1
  fi
  streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$output" | tr '\n' ' ')
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$output")
  if [ "$streams" != "h264 aac " ] || ! awk -v d="$duration" 'BEGIN { exit !(d > 1.8 && d < 2.2) }'; then
    echo "ostrimo.exe wrote $output with streams '$streams' lasting $duration s, not 2 s of H.264 and AAC" >&2
    exit 1
  fi
  echo "ostrimo.exe converted a clip to $format / $name: $streams, $duration s"
done
echo "Windows leg: $SECONDS s"
