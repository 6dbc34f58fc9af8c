#!/usr/bin/env python3
"""Faults of the program's own files, run many times outside the unit tests.

  python3 bench/file_faults.py [BUILD_DIR] [KILL_RUNS] [WRITER_ROUNDS]

1. kill -9 in the middle of saves: a process saves the statistics file (stats_record_tool)
   or the settings file (settings_save_loop) in a loop and is killed with SIGKILL after a
   random 1-40 ms, KILL_RUNS times for each file. After every kill the file must be
   whole: JSON of the expected shape, never older than before the run, and no .bak
   (which the next load makes of a damaged file). Counts torn files and the temporary
   files that the killed saves left behind, and how many of them stay after the next
   saves (which remove them once they are a minute old: the script ages them).
2. Eight writers at once: eight processes record 100 conversions each into one fresh
   statistics file, WRITER_ROUNDS times; counts the records lost.
"""
import json
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
kill_runs = int(sys.argv[2]) if len(sys.argv) > 2 else 300
writer_rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
record_tool = os.path.join(build, "stats", "stats_record_tool")
settings_tool = os.path.join(build, "bench", "settings_save_loop")
RECORD_KEYS = ["timestamp", "input_size", "output_size", "compression_ratio", "format", "profile",
               "duration", "success", "input_ext", "output_ext"]


def read_json(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8"))


def read_document(path, before):
    """The JSON document at path, or None and why: "missing" only when a save came before."""
    if not os.path.exists(path):
        return None, ("missing" if before else None)
    try:
        return read_json(path), None
    except (ValueError, UnicodeDecodeError) as error:
        return None, f"not JSON: {error}"


def stats_problem(path, before):
    """What is wrong with the statistics file, or None; and its number of records."""
    document, problem = read_document(path, before)
    if document is None:
        return problem, 0
    records = document.get("conversions") if isinstance(document, dict) else None
    if not isinstance(records, list) or not isinstance(document.get("summary"), dict):
        return "wrong shape", 0
    if any(not isinstance(r, dict) or list(r) != RECORD_KEYS for r in records):
        return "incomplete record", len(records)
    counted = sum(entry["count"] for entry in document["summary"].values())
    if counted != sum(1 for r in records if r["success"] is True):
        return "summary does not match the records", len(records)
    if len(records) < min(before, 1000):
        return f"older than before: {len(records)} < {before} records", len(records)
    return None, len(records)


def settings_problem(path, before):
    document, problem = read_document(path, before)
    if document is None:
        return problem, 0
    match = re.fullmatch(r"/videos/save-(\d+)/(x*)", str(document.get("last_path", "")))
    if not isinstance(document, dict) or not match:
        return "wrong shape", 0
    n = int(match.group(1))
    if len(match.group(2)) != n % 4000:
        return "last_path cut short", n
    if n < before:
        return f"older than before: save {n} < {before}", n
    return None, n


def kill_runs_of(name, command, path, problem, work):
    torn, before, problems = 0, 0, []
    for run in range(kill_runs):
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0.001, 0.040))
        child.send_signal(signal.SIGKILL)
        child.wait()
        what, before = problem(path, before)
        if what is None and os.path.exists(path + ".bak"):
            what = ".bak made"
        if what:
            torn += 1
            problems.append(f"run {run}: {what}")
    leftovers = [os.path.join(work, entry) for entry in os.listdir(work) if ".tmp-" in entry]
    # A save removes what killed saves left once it is a minute old: age them, save once.
    for entry in leftovers:
        os.utime(entry, (time.time() - 120, time.time() - 120))
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    child.send_signal(signal.SIGKILL)
    child.wait()
    remaining = sum(1 for entry in leftovers if os.path.exists(entry))
    print(f"{name}: {torn} torn files over {kill_runs} kill -9 runs; last file at {before}; "
          f"{len(leftovers)} temporary files left by killed saves, {remaining} of them after the next saves")
    for line in problems[:10]:
        print("  " + line)
    return torn


def eight_writers(work):
    lost = 0
    for round_number in range(writer_rounds):
        path = os.path.join(work, f"shared-{round_number}.json")
        children = [subprocess.Popen([record_tool, path, work + "/in.mkv", work + "/out.mp4", "100",
                                      f"Writer {i}", "Balanced H.264"]) for i in range(8)]
        if any(child.wait() != 0 for child in children):
            print(f"round {round_number}: a writer failed")
        records = read_json(path)["conversions"]
        for i in range(8):
            lost += 100 - sum(1 for r in records if r["format"] == f"Writer {i}")
    print(f"eight writers: {lost} records lost of {writer_rounds * 800} ({writer_rounds} rounds of 8 x 100)")
    return lost


def main():
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "in.mkv"), "wb") as f:
            f.write(b"v" * 100000)
        with open(os.path.join(work, "out.mp4"), "wb") as f:
            f.write(b"o" * 40000)
        stats_dir, settings_dir = os.path.join(work, "stats"), os.path.join(work, "settings")
        os.mkdir(stats_dir)
        os.mkdir(settings_dir)
        stats_path = os.path.join(stats_dir, "conversion_stats.json")
        settings_path = os.path.join(settings_dir, "settings.json")
        failures = kill_runs_of("conversion_stats.json",
                                [record_tool, stats_path, work + "/in.mkv", work + "/out.mp4", "100000", "MP4",
                                 "Balanced H.264"], stats_path, stats_problem, stats_dir)
        failures += kill_runs_of("settings.json", [settings_tool, settings_path], settings_path, settings_problem,
                                 settings_dir)
        failures += eight_writers(work)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
