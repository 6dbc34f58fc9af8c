#!/usr/bin/env bash
# Parallel encodes: 16 audio files of 30 s each to MP3 ("Audio Only", "MP3 Standard")
# with the real ffmpeg, `--batch --jobs 2` against `--jobs 1`, and `--jobs auto`
# (one per core for audio), side by side in one hyperfine run. Every timed run starts
# with no outputs. Usage: BUILD_DIR=build bench/parallel_batch.sh (after building
# ostrimo); RUNS=5 by default.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
RUNS=${RUNS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/clips" "$work/out"
cp "$BUILD_DIR/ostrimo" "$work/"
for i in $(seq -w 1 "${FILES:-16}"); do
  ffmpeg -v error -f lavfi -i "sine=frequency=$((200 + 10#$i * 30)):duration=30" -ac 2 "$work/clips/track$i.wav"
done

run() { echo "$work/ostrimo --batch $work/clips -f 'Audio Only' -p 'MP3 Standard' --output-dir $work/out --jobs $1"; }
hyperfine --runs "$RUNS" --warmup 1 --prepare "rm -rf $work/out" \
  -n "jobs 1" "$(run 1)" -n "jobs 2" "$(run 2)" -n "jobs auto" "$(run auto)" \
  --export-markdown "$work/result.md"
cat "$work/result.md"
