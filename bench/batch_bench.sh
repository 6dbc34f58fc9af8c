#!/usr/bin/env bash
# Per-item cost of a batch: `ostrimo --batch-json` with 100 jobs against the same with
# 1 job, and `--batch` with 100 files against 1 file, all with the fake ffmpeg that
# exits at once, side by side in one hyperfine run with the fake ffmpeg started alone.
# The difference divided by 99 is what one more item costs: the checks, the child
# process, the output lines and the rewrite of the statistics file; less the fake
# ffmpeg alone, what the program adds. Measured twice: with no statistics file before
# the run, and with one already holding the most records the store keeps. Usage:
# BUILD_DIR=build bench/batch_bench.sh (after building ostrimo and fake_media_tool).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
RUNS=${RUNS:-10}
ITEMS=100

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/clips" "$work/out"
cp "$BUILD_DIR/ostrimo" "$work/"
cp "$BUILD_DIR/fake_media_tool" "$work/bin/ffmpeg"
cp "$BUILD_DIR/fake_media_tool" "$work/bin/ffprobe"
for i in $(seq 1 $ITEMS); do head -c 1000 /dev/zero >"$work/clips/in$i.mov"; done

python3 - "$work" "$ITEMS" <<'PY'
import json, sys
work, items = sys.argv[1], int(sys.argv[2])
def jobs(n):
    return {"jobs": [{"input": f"{work}/clips/in{i}.mov", "output": f"{work}/out/job{i}.mkv",
                      "format": "MKV", "profile": "Copy Streams"} for i in range(1, n + 1)]}
for n in (1, items):
    json.dump(jobs(n), open(f"{work}/jobs{n}.json", "w"), indent=2)
PY

# Before every timed run: no outputs (the program refuses to overwrite) and the chosen
# statistics file ("none" for no file).
cat >"$work/reset.sh" <<EOF
#!/bin/sh
rm -f "$work"/out/* "$work"/clips/*_converted.mkv "$work"/bin/*.log
if [ "\$(cat "$work/stats-mode")" = none ]; then rm -f "$work/conversion_stats.json"
else cp "$work/stats-full.json" "$work/conversion_stats.json"; fi
EOF
chmod +x "$work/reset.sh"

export PATH="$work/bin:$PATH"
# A store at its limit: ten runs of 100 fill it.
echo none >"$work/stats-mode"
"$work/reset.sh"
for _ in $(seq 1 10); do
  rm -f "$work"/out/*
  "$work/ostrimo" --batch-json "$work/jobs$ITEMS.json" >/dev/null
done
cp "$work/conversion_stats.json" "$work/stats-full.json"

files_of() { for i in $(seq 1 "$1"); do printf '%s ' "$work/clips/in$i.mov"; done; }
report=$(mktemp)
for mode in none full; do
  echo "$mode" >"$work/stats-mode"
  hyperfine -N --warmup 1 --runs "$RUNS" --prepare "$work/reset.sh" --export-json "$report" \
    "$work/bin/ffmpeg -i $work/clips/in1.mov $work/out/direct.mkv" \
    "$work/ostrimo --batch-json $work/jobs1.json" \
    "$work/ostrimo --batch-json $work/jobs$ITEMS.json" \
    "$work/ostrimo --batch $(files_of 1)-f MKV -p Copy\ Streams" \
    "$work/ostrimo --batch $(files_of $ITEMS)-f MKV -p Copy\ Streams" >/dev/null 2>&1
  python3 - "$report" "$mode" "$ITEMS" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
mode, items = sys.argv[2], int(sys.argv[3])
label = "no statistics file" if mode == "none" else "statistics file at its limit"
tool = r[0]["mean"]
print(f"-- {label}; the fake ffmpeg alone: {tool*1e3:.2f} ms (fastest {r[0]['min']*1e3:.2f} ms)")
for name, one, many in (("--batch-json", r[1], r[2]), ("--batch", r[3], r[4])):
    per_item = (many["mean"] - one["mean"]) / (items - 1)
    # The fastest runs are the least disturbed by other work on the machine.
    best_per_item = (many["min"] - one["min"]) / (items - 1)
    print(f"{name:13} 1 item {one['mean']*1e3:7.2f} ms ± {one['stddev']*1e3:.2f}   "
          f"{items} items {many['mean']*1e3:8.2f} ms ± {many['stddev']*1e3:.2f}   "
          f"per item {per_item*1e3:.2f} ms (fastest runs {best_per_item*1e3:.2f} ms), "
          f"of which the program {(per_item - tool)*1e3:.2f} ms")
PY
done
rm -f "$report"

# The program's own processor time (children excluded), where perf may count it.
if command -v perf >/dev/null; then
  for mode in none full; do
    echo "$mode" >"$work/stats-mode"
    "$work/reset.sh"
    if perf stat -i -x, -e task-clock -o "$work/perf.txt" \
        "$work/ostrimo" --batch-json "$work/jobs$ITEMS.json" >/dev/null 2>&1; then
      awk -F, -v mode="$mode" -v items="$ITEMS" '/task-clock/ {
        printf "processor time of ostrimo itself (%s): %.2f ms per item\n",
          mode == "none" ? "no statistics file" : "statistics file at its limit", $1 / items }' "$work/perf.txt"
    fi
  done
fi
