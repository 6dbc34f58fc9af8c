#!/usr/bin/env python3
"""The statistics store's record and estimate done with Python 3's json module.

  stats_bench.py fixture DIR      writes DIR/conversion_stats.json (1000 records) and
                                  the input and output files both benchmarks use
  stats_bench.py run DIR [N]      times record and estimate on a copy of that file;
                                  prints one JSON object of microseconds per call

The record does what the C++ store does: lock, read the file again, append, trim to
1000, rebuild the summary with exact means (statistics.mean), write a temporary file
with json.dump(indent=2), fsync it and rename it over the old one.
"""
import datetime
import fcntl
import json
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

MAX_RECORDS = 1000
KEYS = [(f, p) for f in ["MP4", "WebM", "MKV", "GIF", "Audio Only", "MOV", "Image Sequence"]
        for p in ["Balanced H.264", "Fast H.264", "High Quality", "Small/Fast"]]


def make_fixture(directory):
    rng = random.Random(7)
    conversions = []
    for i in range(MAX_RECORDS):
        fmt, profile = KEYS[i % len(KEYS)]
        input_size = rng.randrange(1_000_000, 500_000_000)
        output_size = rng.randrange(10_000, 400_000_000)
        conversions.append({
            "timestamp": f"2024-05-01T10:{i // 60 % 60:02d}:{i % 60:02d}.{rng.randrange(1, 999999):06d}",
            "input_size": input_size, "output_size": output_size,
            "compression_ratio": output_size / input_size, "format": fmt, "profile": profile,
            "duration": rng.uniform(0.5, 600.0), "success": rng.random() < 0.9,
            "input_ext": ".mkv", "output_ext": ".mp4"})
    stats = {"conversions": conversions, "summary": {}}
    update_summary(stats)
    with open(os.path.join(directory, "conversion_stats.json"), "w") as f:
        json.dump(stats, f, indent=2)
    with open(os.path.join(directory, "input.mkv"), "wb") as f:
        f.write(b"i" * 1_000_000)
    with open(os.path.join(directory, "output.mp4"), "wb") as f:
        f.write(b"o" * 400_000)


def update_summary(stats):
    groups = {}
    for record in stats["conversions"]:
        if not record.get("success"):
            continue
        key = f"{record['format']}::{record['profile']}"
        group = groups.setdefault(key, {"count": 0, "sizes": 0, "ratios": [], "durations": []})
        group["count"] += 1
        group["sizes"] += record["input_size"]
        group["ratios"].append(record["compression_ratio"])
        group["durations"].append(record["duration"])
    stats["summary"] = {key: {"count": g["count"], "avg_input_size": g["sizes"] / g["count"],
                              "avg_ratio": statistics.mean(g["ratios"]),
                              "median_ratio": statistics.median(g["ratios"]),
                              "avg_duration": statistics.mean(g["durations"])}
                        for key, g in groups.items()}


def load(path):
    try:
        with open(path, "r", encoding="utf-8") as f:
            stats = json.load(f)
        if isinstance(stats, dict):
            return stats
    except (OSError, ValueError):
        pass
    return {"conversions": [], "summary": {}}


def save_bytes(path, data):
    fd, temp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".stats-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temp, path)


def save(path, stats):
    fd, temp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".stats-")
    with os.fdopen(fd, "w") as f:
        json.dump(stats, f, indent=2)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temp, path)


def record_conversion(path, input_file, output_file, fmt, profile, duration, success=True):
    if not os.path.exists(input_file):
        return
    input_size = os.path.getsize(input_file)
    output_size = os.path.getsize(output_file) if os.path.exists(output_file) else 0
    with open(path + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        stats = load(path)
        stats.setdefault("conversions", []).append({
            "timestamp": datetime.datetime.now().isoformat(), "input_size": input_size,
            "output_size": output_size,
            "compression_ratio": output_size / input_size if input_size > 0 else 0,
            "format": fmt, "profile": profile, "duration": duration, "success": success,
            "input_ext": os.path.splitext(input_file)[1].lower(),
            "output_ext": os.path.splitext(output_file)[1].lower()})
        stats["conversions"] = stats["conversions"][-MAX_RECORDS:]
        update_summary(stats)
        save(path, stats)


def estimate_output_size(stats, input_file, fmt, profile):
    if not os.path.exists(input_file):
        return {"estimated_bytes": 0, "estimated_mb": 0.0, "confidence": "none",
                "message": "Input file not found"}
    input_size = os.path.getsize(input_file)
    entry = stats.get("summary", {}).get(f"{fmt}::{profile}")
    if entry is None:
        return None
    ratio = entry.get("median_ratio", entry.get("avg_ratio", 0.5))
    count = entry.get("count", 0)
    estimated = int(input_size * ratio)
    return {"estimated_bytes": estimated, "estimated_mb": round(estimated / (1024 * 1024), 2),
            "confidence": "high" if count >= 10 else "medium" if count >= 5 else "low",
            "sample_count": count,
            "message": f"Based on {count} previous conversion{'s' if count != 1 else ''}"}


def per_call_us(action, calls):
    start = time.perf_counter()
    for _ in range(calls):
        action()
    return (time.perf_counter() - start) / calls * 1e6


def run(directory, calls):
    work = tempfile.mkdtemp(dir=directory, prefix="python-")
    try:
        path = os.path.join(work, "conversion_stats.json")
        shutil.copy(os.path.join(directory, "conversion_stats.json"), path)
        input_file = os.path.join(directory, "input.mkv")
        output_file = os.path.join(directory, "output.mp4")
        record = lambda: record_conversion(path, input_file, output_file, "MP4", "Balanced H.264", 12.5)
        record()
        record_us = per_call_us(record, calls)
        stats = load(path)
        estimate = lambda: estimate_output_size(stats, input_file, "MP4", "Balanced H.264")
        estimate_us = per_call_us(estimate, calls * 200)
        with open(path, "rb") as f:
            data = f.read()
        write_us = per_call_us(lambda: save_bytes(path, data), calls)
        size_us = per_call_us(lambda: os.path.getsize(input_file), calls * 200)
        print(json.dumps({"record_us": record_us, "estimate_us": estimate_us, "write_us": write_us,
                          "size_us": size_us}))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    if sys.argv[1] == "fixture":
        make_fixture(sys.argv[2])
    else:
        run(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 100)
