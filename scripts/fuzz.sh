#!/usr/bin/env bash
# fuzz.sh build-dir seconds: runs every fuzz target (bin/fuzz_*) for a bounded time each.
# Targets run in a folder whose settings switch the log off, so refused inputs don't fill the disk with lines.
# fuzz/corpus/<target without fuzz_>.options may hold extra flags for one target (later flags win).
set -uo pipefail
dir=$(cd "$1" && pwd); secs=$2; status=0; n=0
work="$dir/fuzz-run"; mkdir -p "$work/conf"
printf '[LOG]\r\nLOG_ENABLE=FALSE\r\n' > "$work/conf/vtorel.ini"
export KW_APPDATA_DIR="$work/appdata"
for f in "$dir"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  n=$((n+1))
  name=$(basename "$f")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  # Seeds kept in the tree (read only: new units go to the build folder's corpus).
  seeds="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  opts=(); optfile="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus/${name#fuzz_}.options"
  [ -f "$optfile" ] && read -ra opts < "$optfile"
  echo "fuzzing $name for ${secs}s"
  if ! (cd "$work" && "$f" -max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=256 "${opts[@]}" -print_final_stats=1 "$corpus" ${seeds:+"$seeds"} > "$dir/$name.log" 2>&1); then
    tail -60 "$dir/$name.log"; status=1
  else
    grep -E '^stat::number_of_executed_units' "$dir/$name.log" | sed "s/^/  $name /"
  fi
done
echo "fuzz targets run: $n"
# None built means the fuzz build broke: that must not pass.
[ "$n" -gt 0 ] || { echo "no fuzz target was built in $dir"; status=1; }
exit $status
