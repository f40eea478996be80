#!/usr/bin/env bash
# Runs the tests of a built tree beside stress-ng keeping every core busy, to show they do not depend on how fast the
# machine is: by default the whole suite three times in a row, each at ctest -j 12; it stops at the first run with a
# failure. Usage: scripts/stress.sh BUILD_DIR [RUNS] [REGEX]
# KW_STRESS_CPUS: stress-ng workers (default 0: one per core); KW_STRESS_JOBS: ctest jobs (default 12).
set -euo pipefail
build=${1:?build folder}
runs=${2:-3}
regex=${3:-}
command -v stress-ng > /dev/null || { echo "stress-ng is not installed (scripts/packages.txt)"; exit 1; }
stress-ng --cpu "${KW_STRESS_CPUS:-0}" --timeout 0 --quiet &
hog=$!
trap 'kill $hog 2>/dev/null || true; wait $hog 2>/dev/null || true' EXIT
cd "$build"
filter=()
[[ -n $regex ]] && filter=(-R "$regex")
for run in $(seq 1 "$runs"); do
  start=$SECONDS
  if ! ctest -j "${KW_STRESS_JOBS:-12}" --output-on-failure "${filter[@]}" > "stress-run-$run.log" 2>&1; then
    grep -E "^\s+[0-9]+ - |tests passed" "stress-run-$run.log" || true
    echo "stress run $run of $runs failed after $((SECONDS - start)) s (log: $build/stress-run-$run.log)"
    exit 1
  fi
  echo "stress run $run of $runs: $(grep -E 'tests passed' "stress-run-$run.log") in $((SECONDS - start)) s"
done
