#!/usr/bin/env bash
# Whole-program overhead of a conversion: `ostrimo in.mkv -f MKV -p "Copy Streams"`
# against the same ffmpeg argument list run directly, alternating in one run (RUNS
# pairs, default 20), on a clip large enough that the copy takes about a second. Then the peak
# resident memory of the ostrimo process itself (ffmpeg not counted).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# The output goes to memory (tmpfs) when it can: writing 500 MB to disk brings write-back
# stalls that vary far more between runs than what is measured.
work=$(mktemp -d -p "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$work"' EXIT
clip=$BUILD_DIR/bench-clips/copy_source.mkv
mkdir -p "$(dirname "$clip")"
if [ ! -s "$clip" ]; then
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=300 -f lavfi -i sine=duration=300 \
    -c:v libx264 -preset ultrafast -qp 10 -c:a pcm_s16le "$clip"
fi
cp "$BUILD_DIR/ostrimo" "$work/ostrimo"
out=$work/out.mkv
# hyperfine runs all runs of one command before the other, so slow phases of this
# machine land on one side; here the two alternate, in changing order, and the
# medians are compared.
python3 - "$work/ostrimo" "$clip" "$out" "${RUNS:-20}" <<'PY'
import os, statistics, subprocess, sys, time
ostrimo, clip, out, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
commands = {
    "ffmpeg directly": ["ffmpeg", "-i", clip, "-c:v", "copy", "-c:a", "copy", out],
    "through ostrimo": [ostrimo, clip, "-f", "MKV", "-p", "Copy Streams", "-o", out],
}
times = {name: [] for name in commands}
for round in range(runs + 1):
    order = list(commands) if round % 2 == 0 else list(reversed(commands))
    for name in order:
        if os.path.exists(out):
            os.remove(out)
        start = time.perf_counter()
        subprocess.run(commands[name], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        if round > 0:  # the first round warms the caches
            times[name].append(time.perf_counter() - start)
for name, values in times.items():
    print(f"{name}: median {statistics.median(values):.3f} s, mean {statistics.mean(values):.3f} s "
          f"± {statistics.stdev(values):.3f} ({len(values)} runs)")
direct, ours = (statistics.median(times[n]) for n in commands)
print(f"ratio of medians: {ours / direct:.3f}")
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
