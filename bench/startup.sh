#!/usr/bin/env bash
# Start-up cost: `ostrimo --list-formats` against starting a trivial process, side by
# side in one hyperfine run. Prints both means and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
out=$(mktemp)
hyperfine -N --warmup 50 --runs 1000 --export-json "$out" \
  "/bin/true" "$BUILD_DIR/ostrimo --list-formats" >/dev/null 2>&1
python3 - "$out" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base, ours = results[0], results[1]
# Medians: a few runs disturbed by the rest of the machine move a mean by more than
# the difference being measured.
print(f"/bin/true:              median {base['median']*1e3:.3f} ms, mean {base['mean']*1e3:.3f} ms")
print(f"ostrimo --list-formats: median {ours['median']*1e3:.3f} ms, mean {ours['mean']*1e3:.3f} ms")
print(f"ratio of medians: {ours['median']/base['median']:.2f}x")
PY
rm -f "$out"
