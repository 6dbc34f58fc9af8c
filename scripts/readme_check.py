#!/usr/bin/env python3
"""Keeps the README's generated parts true to the program.

  readme_check.py table BUILD_DIR [README]     the formats table equals `catalogue_pages formats-table`
  readme_check.py help BUILD_DIR [README]      the options block equals `ostrimo --help`
  readme_check.py job-file BUILD_DIR [README]  the example job file runs: every job succeeds
  readme_check.py --update BUILD_DIR [README]  writes the table and the options block afresh

Each part stands between "<!-- NAME..." and "<!-- /NAME -->" lines. Exit status 0 when
the part matches (or was written), 1 when it differs or the job file fails.
"""
import difflib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
VIDEO_SUFFIXES = {".mov", ".mp4", ".mkv", ".avi", ".webm"}


def part_lines(text, name):
    """(first, end) line indexes of what stands between the part's two marker lines."""
    lines = text.split("\n")
    begin = next((i for i, line in enumerate(lines) if line.startswith(f"<!-- {name}")), None)
    end = next((i for i, line in enumerate(lines) if line == f"<!-- /{name} -->"), None)
    if begin is None or end is None or end < begin:
        sys.exit(f"README has no <!-- {name} --> ... <!-- /{name} --> part")
    return lines, begin + 1, end


def read_part(text, name):
    lines, first, end = part_lines(text, name)
    return "\n".join(lines[first:end]) + "\n"


def write_part(text, name, content):
    lines, first, end = part_lines(text, name)
    return "\n".join(lines[:first] + content.rstrip("\n").split("\n") + lines[end:])


def fenced(content, kind):
    body = content.rstrip("\n")
    return f"```{kind}\n{body}\n```\n"


def unfenced(part):
    lines = part.rstrip("\n").split("\n")
    if len(lines) < 2 or not lines[0].startswith("```") or lines[-1] != "```":
        sys.exit("the part is not one fenced block")
    return "\n".join(lines[1:-1]) + "\n"


def program_output(argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def generated(build, name):
    if name == "formats-table":
        return program_output([str(build / "packaging" / "catalogue_pages"), "formats-table"])
    return fenced(program_output([str(build / "ostrimo"), "--help"]), "text")


def compare(readme_text, build, name):
    expected = generated(build, name)
    actual = read_part(readme_text, name)
    if actual == expected:
        return 0
    sys.stdout.writelines(difflib.unified_diff(actual.splitlines(True), expected.splitlines(True),
                                               "README.md", "program"))
    print(f"\nREADME's {name} part differs from the program: run scripts/readme_check.py --update {build}")
    return 1


def make_clip(path):
    """Three seconds of ffmpeg's test sources: picture and tone for a video name, tone alone else."""
    path.parent.mkdir(parents=True, exist_ok=True)
    argv = ["ffmpeg", "-v", "error", "-y"]
    if path.suffix in VIDEO_SUFFIXES:
        argv += ["-f", "lavfi", "-i", "testsrc2=size=96x64:rate=10:duration=3"]
    argv += ["-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-shortest", str(path)]
    subprocess.run(argv, check=True)


def run_job_file(readme_text, build):
    document = json.loads(unfenced(read_part(readme_text, "job-file")))
    with tempfile.TemporaryDirectory(prefix="ostrimo-readme-") as work:
        work = pathlib.Path(work)
        # A copy keeps its statistics file beside itself, away from the build.
        shutil.copy2(build / "ostrimo", work / "ostrimo")
        for job in document["jobs"]:
            if not (work / job["input"]).exists():
                make_clip(work / job["input"])
            if job.get("output"):
                (work / job["output"]).parent.mkdir(parents=True, exist_ok=True)
        (work / "jobs.json").write_text(json.dumps(document, indent=2))
        run = subprocess.run([str(work / "ostrimo"), "--batch-json", "jobs.json"], cwd=work, capture_output=True,
                             text=True, stdin=subprocess.DEVNULL)
        total = len(document["jobs"])
        if run.returncode != 0 or f"Successful: {total}/{total}" not in run.stdout:
            print(run.stdout, run.stderr)
            print("the README's job file did not run through")
            return 1
        missing = [job["output"] for job in document["jobs"] if job.get("output") and not (work / job["output"]).exists()]
        if missing:
            print("not written:", missing)
            return 1
    return 0


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 3) or args[0] not in ("table", "help", "job-file", "--update"):
        sys.exit(__doc__)
    build = pathlib.Path(args[1]).resolve()
    readme = pathlib.Path(args[2]) if len(args) == 3 else ROOT / "README.md"
    text = readme.read_text(encoding="utf-8")
    if args[0] == "--update":
        for name in ("formats-table", "help"):
            text = write_part(text, name, generated(build, name))
        readme.write_text(text, encoding="utf-8")
        return 0
    if args[0] == "job-file":
        return run_job_file(text, build)
    return compare(text, build, "formats-table" if args[0] == "table" else "help")


if __name__ == "__main__":
    sys.exit(main())
