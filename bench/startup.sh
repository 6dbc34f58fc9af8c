#!/usr/bin/env bash
# Start-up cost: `ostrimo --list-formats` against starting a trivial process, side by
# side in one hyperfine run. Prints both means and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
out=$(mktemp)
hyperfine -N --warmup 50 --runs 1000 --export-json "$out" \
  "/bin/true" "$BUILD_DIR/ostrimo --list-formats" >/dev/null
python3 - "$out" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base, ours = results[0], results[1]
print(f"/bin/true:              {base['mean']*1e3:.3f} ms ± {base['stddev']*1e3:.3f}")
print(f"ostrimo --list-formats: {ours['mean']*1e3:.3f} ms ± {ours['stddev']*1e3:.3f}")
print(f"ratio: {ours['mean']/base['mean']:.2f}x")
PY
rm -f "$out"
