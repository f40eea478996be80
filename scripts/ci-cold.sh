#!/usr/bin/env bash
# ci-cold.sh [cores] [commit]: runs the whole of .ci/run as a newcomer's CI machine would: a fresh clone of the
# committed HEAD (or of commit) into a temporary folder, an empty compiler cache in a temporary folder, CI=1, and the
# run pinned to two cores (default 0,1; e.g. 12,13) with taskset. Prints the run's heaviest compiles and stage table.
# KW_COLD_CCACHE=dir keeps the compiler cache there instead (a warm run: run once, change a file, run again);
# KW_COLD_TOUCH=file appends a line of code to that file of the clone first; KW_COLD_KEEP=1 keeps the clone.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
cores=${1:-0,1}; commit=$(git -C "$top" rev-parse "${2:-HEAD}") || exit 1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kw-ci-cold.XXXXXX")
[ "${KW_COLD_KEEP:-0}" != 0 ] || trap 'rm -rf "$tmp"' EXIT
git clone -q --no-local --no-checkout "$top" "$tmp/src" && git -C "$tmp/src" checkout -q --detach "$commit" || exit 1
if [ -n "${KW_COLD_TOUCH:-}" ]; then
  # Code, not a comment: the compiler cache sees through a comment and would serve the old object.
  echo "[[maybe_unused]] static int kwColdTouched = 1;" >> "$tmp/src/$KW_COLD_TOUCH"
fi
cache=${KW_COLD_CCACHE:-$tmp/ccache}
mkdir -p "$cache"
echo "ci-cold: $(git -C "$tmp/src" log -1 --format='%h %s' | cut -c1-80) on cores $cores, cache $cache, in $tmp"
log=$tmp/ci.log
# Only the CI variable, a cache and a home folder of its own: nothing of this machine's build settings leaks into
# the run, and the stray check sees what the run leaves in its home, not what others on the machine write to theirs.
mkdir -p "$tmp/home"
env -u KW_JOBS -u KW_TEST_JOBS -u KW_TARGETS -u CCACHE_BASEDIR CI=1 CCACHE_DIR="$cache" HOME="$tmp/home" \
  taskset -c "$cores" bash "$tmp/src/.ci/run" > "$log" 2>&1
rc=$?
[ $rc = 0 ] || grep -E 'FAILED|Failed|\*\*\*|error:' "$log" | head -40
sed -n '/^=== heaviest compiles/,$p' "$log"
echo "ci-cold: .ci/run exit $rc (log $log$([ "${KW_COLD_KEEP:-0}" != 0 ] || echo ', removed'))"
[ "${KW_COLD_KEEP:-0}" != 0 ] || cp "$log" "${TMPDIR:-/tmp}/kw-ci-cold-$(date +%H%M%S)-${cores/,/-}.log"
exit $rc
