#!/usr/bin/env bash
# Whole-program overhead of a conversion: `ostrimo in.mkv -f MKV -p "Copy Streams"`
# against the same ffmpeg argument list run directly, side by side in one hyperfine
# run, on a clip large enough that the copy takes about a second. Then the peak
# resident memory of the ostrimo process itself (ffmpeg not counted).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip=$BUILD_DIR/bench-clips/copy_source.mkv
mkdir -p "$(dirname "$clip")"
if [ ! -s "$clip" ]; then
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=300 -f lavfi -i sine=duration=300 \
    -c:v libx264 -preset ultrafast -qp 10 -c:a pcm_s16le "$clip"
fi
cp "$BUILD_DIR/ostrimo" "$work/ostrimo"
out=$work/out.mkv
json=$work/hyperfine.json
hyperfine -N --warmup 2 --runs 10 --prepare "rm -f $out" --export-json "$json" \
  "ffmpeg -i $clip -c:v copy -c:a copy $out" \
  "$work/ostrimo $clip -f MKV -p 'Copy Streams' -o $out" >/dev/null
python3 - "$json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(f"ffmpeg directly:   {r[0]['mean']:.3f} s ± {r[0]['stddev']:.3f}")
print(f"through ostrimo:   {r[1]['mean']:.3f} s ± {r[1]['stddev']:.3f}")
print(f"ratio: {r[1]['mean']/r[0]['mean']:.3f}")
PY
rm -f "$out"
python3 - "$work/ostrimo" "$clip" "$out" <<'PY'
import subprocess, sys, time
# VmHWM only grows, so its last reading before the process ends is its peak.
proc = subprocess.Popen([sys.argv[1], sys.argv[2], "-f", "MKV", "-p", "Copy Streams", "-o", sys.argv[3]],
                        stdout=subprocess.DEVNULL)
peak = 0
while proc.poll() is None:
    try:
        for line in open(f"/proc/{proc.pid}/status"):
            if line.startswith("VmHWM:"):
                peak = max(peak, int(line.split()[1]))
    except (FileNotFoundError, ProcessLookupError):
        break
    time.sleep(0.005)
print(f"peak resident memory of ostrimo: {peak / 1024:.1f} MB")
PY
