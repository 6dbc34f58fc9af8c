#!/usr/bin/env bash
# The statistics store against the same operations in Python 3 (json module), on one
# history of 1000 records, in one run. Prints microseconds per call and the ratios.
# The history lives in a temporary directory; TMPDIR=/dev/shm puts it on tmpfs, where
# fsync costs nothing and the figures show the programs' own work.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/stats_bench.py fixture "$work"
"$BUILD_DIR/bench/stats_bench" "$work" --benchmark_format=json --benchmark_out="$work/cpp.json" \
  --benchmark_out_format=json >/dev/null
python3 bench/stats_bench.py run "$work" 100 >"$work/python.json"
python3 - "$work/cpp.json" "$work/python.json" <<'PY'
import json, sys
cpp = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
py = json.load(open(sys.argv[2]))
rows = [("record_conversion", cpp["BM_RecordConversion"], py["record_us"]),
        ("record_conversion, shared file", cpp["BM_RecordConversionSharedFile"], py["record_us"]),
        ("estimate_output_size", cpp["BM_EstimateOutputSize"], py["estimate_us"]),
        ("floor: atomic write of the file", cpp["BM_AtomicWriteOnly"], py["write_us"]),
        ("floor: input size (stat)", cpp["BM_InputSizeOnly"], py["size_us"])]
print(f"{'operation':32} {'C++ us':>10} {'Python us':>10} {'ratio':>7}")
for name, ours, theirs in rows:
    print(f"{name:32} {ours:10.1f} {theirs:10.1f} {theirs / ours:6.1f}x")
w, s = cpp["BM_AtomicWriteOnly"], py["write_us"]
print(f"{'record beyond the atomic write':32} {cpp['BM_RecordConversion'] - w:10.1f} {py['record_us'] - s:10.1f}"
      f" {(py['record_us'] - s) / (cpp['BM_RecordConversion'] - w):6.1f}x")
PY
