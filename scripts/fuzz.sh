#!/usr/bin/env bash
# fuzz.sh build-dir seconds: runs every fuzz target (bin/fuzz_*) for a bounded time each.
set -uo pipefail
dir=$1; secs=$2; status=0; n=0
for f in "$dir"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  n=$((n+1))
  corpus="$dir/corpus/$(basename "$f")"; mkdir -p "$corpus"
  echo "fuzzing $(basename "$f") for ${secs}s"
  if ! "$f" -max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=0 "$corpus" > "$dir/$(basename "$f").log" 2>&1; then
    tail -60 "$dir/$(basename "$f").log"; status=1
  fi
done
echo "fuzz targets run: $n"
exit $status
