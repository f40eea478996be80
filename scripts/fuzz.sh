#!/usr/bin/env bash
# fuzz.sh build-dir [budget-seconds]: runs every fuzz target (bin/fuzz_*) once, within one total wall-time budget
# (default $KW_FUZZ_SECONDS, else 300) shared by all of them, $KW_JOBS at a time. Each target gets its share of what
# is left of the budget when it starts (at least 1 s), so adding targets does not lengthen the stage, and the time a
# target spends loading its corpus beyond its share is taken from those after it; every target still runs.
# Targets run in a folder whose settings switch the log off, so refused inputs don't fill the disk with lines. One input
# that runs for 30 s fails its target (libFuzzer's own limit is 20 minutes, which a hang would spend of the stage).
# fuzz/corpus/<target without fuzz_>.options may hold extra flags for one target (later flags win).
set -uo pipefail
dir=$(cd "$1" && pwd); budget=${2:-${KW_FUZZ_SECONDS:-300}}
src=$(cd "$(dirname "$0")/.." && pwd)
par=${KW_JOBS:-$(nproc)}
work="$dir/fuzz-run"; mkdir -p "$work/conf"
failures="$dir/fuzz-failures.log"; rm -f "$failures"
printf '[LOG]\r\nLOG_ENABLE=FALSE\r\n' > "$work/conf/vtorel.ini"
export KW_APPDATA_DIR="$work/appdata"
# A home of the run's own: what a target keeps in per-user folders (the audio engine's, say) stays in the build.
export HOME="$work/home"
mkdir -p "$HOME"

targets=()
for f in "$dir"/bin/fuzz_*; do
  [ -x "$f" ] && targets+=("$f")
done
n=${#targets[@]}
# None built means the fuzz build broke: that must not pass.
[ "$n" -gt 0 ] || { echo "no fuzz target was built in $dir"; exit 1; }
[ "$par" -gt "$n" ] && par=$n
deadline=$(( $(date +%s) + budget ))
echo "fuzz budget ${budget}s over $n targets, $par at a time: about $(( budget * par / n ))s each"

# share LEFT: the seconds for the next target when LEFT targets (it among them) have yet to start: what is left of
# the budget over the rounds still to run.
share() {
  local rounds=$(( ($1 + par - 1) / par )) left=$(( deadline - $(date +%s) ))
  secs=$(( left / rounds ))
  [ "$secs" -ge 1 ] || secs=1
}

# run_one PATH: fuzzes one target from its build corpus and its seeds in the tree (read only: new units go to the
# build folder's corpus); prints its unit count, or its log's tail when it fails.
run_one() {
  local f=$1 name corpus seeds optfile opts=()
  name=$(basename "$f")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  seeds="$src/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  optfile="$src/fuzz/corpus/${name#fuzz_}.options"
  [ -f "$optfile" ] && read -ra opts < "$optfile"
  if ! (cd "$work" && "$f" -max_total_time="$secs" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=256 "${opts[@]}" \
          -print_final_stats=1 "$corpus" ${seeds:+"$seeds"} > "$dir/$name.log" 2>&1); then
    echo "FAILED $name"; tail -60 "$dir/$name.log"
    # The run's own last lines (the suite runs after this stage) show only the gist, kept here for them.
    { echo "FAILED $name (log $dir/$name.log)"
      grep -m 20 -E 'ERROR|SUMMARY|deadly signal|out-of-memory|timeout|Killed|failed|Check' "$dir/$name.log"
      tail -5 "$dir/$name.log"; } >> "$failures"
    return 1
  fi
  grep -E '^stat::number_of_executed_units' "$dir/$name.log" | sed "s/^/  $name /"
}

status=0; running=0; started=0
for f in "${targets[@]}"; do
  if [ "$running" -ge "$par" ]; then
    wait -n || status=1
    running=$((running-1))
  fi
  share $(( n - started ))
  run_one "$f" &
  running=$((running+1)); started=$((started+1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running-1))
done
echo "fuzz targets run: $n"
exit $status
