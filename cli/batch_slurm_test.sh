#!/usr/bin/env bash
# A job file shared out over a cluster as a Slurm job array: starts a one-node Slurm
# cluster on this machine (munged, slurmctld and slurmd, configured in a temporary
# folder on free ports, stopped at the end), converts a 12-job file with the real
# ffmpeg as a 3-task array writing into one shared output folder, then submits the same
# array again. Checks that every job was converted exactly once and completely, that
# the rerun converted nothing, and that the statistics file beside the program holds
# one record per conversion (the tasks record into it at once, under its lock).
# Usage: batch_slurm_test.sh OSTRIMO. Exit 77 (skipped) without Slurm or as non-root.
set -euo pipefail
ostrimo=$(realpath "$1")
for tool in munged slurmctld slurmd sbatch ffmpeg ffprobe python3; do
  if ! PATH="$PATH:/usr/sbin" command -v "$tool" >/dev/null; then echo "SKIP: $tool not installed"; exit 77; fi
done
if [ "$(id -u)" != 0 ]; then echo "SKIP: slurmd runs tasks as their owner only when started as root"; exit 77; fi
export PATH="$PATH:/usr/sbin"

work=$(mktemp -d /tmp/ostrimo-slurm.XXXXXX)
stop_cluster() {
  for pid_file in "$work/slurmd.pid" "$work/slurmctld.pid" "$work/munge/munged.pid"; do
    if [ -s "$pid_file" ]; then kill "$(cat "$pid_file")" 2>/dev/null || true; fi
  done
  sleep 1
  rm -rf "$work"
}
trap stop_cluster EXIT
fail() { echo "FAIL: $*"; for log in "$work"/*.log "$work"/logs/*; do [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }; done; exit 1; }

mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/app" "$work/clips" "$work/out" "$work/logs"
chmod 700 "$work/munge"
cp "$ostrimo" "$work/app/ostrimo"
head -c 1024 /dev/urandom >"$work/munge/munge.key"
chmod 400 "$work/munge/munge.key"
munged --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munge.log" --seed-file="$work/munge/seed"

read -r ctld_port slurmd_port < <(python3 -c '
import socket
ports = []
for _ in range(2):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); ports.append(s); 
print(*[s.getsockname()[1] for s in ports])')
node=$(hostname -s)
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<EOC
ClusterName=ostrimo
SlurmctldHost=$node(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=ostrimo Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOC
slurmctld -i
slurmd
for _ in $(seq 1 60); do
  sinfo -h -o %t 2>/dev/null | grep -q idle && break
  sleep 0.2
done
sinfo -h -o %t | grep -q idle || fail "the node never became idle"

# Twelve one-second clips of different tones, and a job file for them.
python3 - "$work" <<'PY'
import json, subprocess, sys
work = sys.argv[1]
jobs = []
for i in range(12):
    clip = f"{work}/clips/tone{i:02}.wav"
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"sine=frequency={300 + 40 * i}:duration=1",
                    clip], check=True)
    jobs.append({"input": clip, "format": "Audio Only", "profile": "MP3 Standard"})
json.dump({"jobs": jobs}, open(f"{work}/jobs.json", "w"), indent=2)
PY
cat >"$work/task.sh" <<EOT
#!/bin/sh
exec "$work/app/ostrimo" --batch-json "$work/jobs.json" --skip-existing --output-dir "$work/out" \
  --shard \$((SLURM_ARRAY_TASK_ID + 1))/3
EOT
chmod +x "$work/task.sh"

submit() {  # $1: run name. Polls for the end (sbatch --wait polls at growing intervals).
  local id
  id=$(sbatch --parsable --array=0-2 --output="$work/logs/$1-%a.txt" "$work/task.sh") || fail "sbatch refused run $1"
  for _ in $(seq 1 600); do
    [ -z "$(squeue -h -j "$id" 2>/dev/null)" ] && return 0
    sleep 0.5
  done
  fail "the array of run $1 did not end within 300 s"
}
records() { python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["conversions"]))' "$work/app/conversion_stats.json"; }

submit first
[ "$(ls "$work/out" | wc -l)" = 12 ] || fail "expected 12 outputs, found: $(ls -A "$work/out")"
for i in $(seq -w 0 11); do
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out/tone${i}_converted.mp3")
  python3 -c 'import sys; sys.exit(0 if abs(float(sys.argv[1]) - 1.0) < 0.1 else 1)' "$duration" \
    || fail "tone$i: duration $duration"
done
for task in 0 1 2; do
  grep -q "Processing 4 of 12 job(s) (shard $((task + 1))/3)" "$work/logs/first-$task.txt" || fail "task $task"
  grep -q "Successful: 4/4" "$work/logs/first-$task.txt" || fail "task $task did not convert its 4 jobs"
done
[ "$(records)" = 12 ] || fail "statistics hold $(records) records after the first run, not 12"
before=$(stat -c '%i %Y' "$work"/out/* | md5sum)

submit again
for task in 0 1 2; do
  grep -q "Skipped: 4/4" "$work/logs/again-$task.txt" || fail "task $task of the rerun converted something"
done
[ "$(stat -c '%i %Y' "$work"/out/* | md5sum)" = "$before" ] || fail "the rerun rewrote outputs"
[ "$(records)" = 12 ] || fail "statistics hold $(records) records after the rerun, not 12"
[ -z "$(ls -A "$work/out" | grep -v '_converted.mp3$' || true)" ] || fail "leftovers in the output folder"
echo "PASS: 12 jobs in a 3-task Slurm array, each converted once; the rerun skipped all 12"
