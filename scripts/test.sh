#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. Stages: the format check of changed files; the sanitizer
# build (libraries, programs, tests, fuzz targets and benchmarks, each source compiled once) and the header check in
# it; the test programs whose code crosses threads (label tsan) under the thread sanitizer, with the fuzz targets
# beside them within one shared time budget; the suite in the sanitizer build. Outside CI the plain build (gcc) comes first. Each stage prints
# its wall and CPU time and its ten heaviest compiles; the last lines are the table and the total.
# KW_FUZZ_SECONDS=0, KW_TSAN=0 or KW_ASAN=0 skip those passes; KW_PLAIN=1 (or 0) makes (or skips) the plain build,
# KW_PLAIN_TESTS=1 also runs the suite in it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
status=0
times=()
started=$(date +%s)

# child_cpu VAR: sets VAR to the CPU seconds (user + system) of every child this shell has waited for so far; `times`
# must run in this shell, not in a subshell, to see them.
cpu_file=$(mktemp)
# Older than anything this run writes: logs of earlier runs in the same folders are not this run's failures.
run_mark=$(mktemp)
# What the tests leave at the top of / or in the home folder: nothing (stray-check.sh).
stray=$(mktemp)
trap 'rm -f "$cpu_file" "$cpu_file.ninja" "$cpu_file.units" "$run_mark" "$stray"' EXIT
child_cpu() {
  times > "$cpu_file"
  printf -v "$1" '%s' "$(awk 'NR == 2 { n = 0; for (i = 1; i <= 2; i++) { split($i, m, /[ms]/); n += m[1] * 60 + m[2] }
    printf "%d", n }' "$cpu_file")"
}

# stage NAME command...: runs one stage, records its wall time and the CPU time of what it ran (on a machine of N
# cores a stage needs at least cpu/N of wall time); a failing stage fails the run but not the others.
stage() {
  local name=$1; shift
  local t0=$(date +%s) c0 c1 rc=0
  child_cpu c0
  echo "=== stage $name"
  "$@" || rc=$?
  child_cpu c1
  local secs=$(( $(date +%s) - t0 )) cpu=$(( c1 - c0 ))
  [ $rc = 0 ] || status=1
  times+=("$(printf '%-16s %6ss  cpu %6ss  %s' "$name" "$secs" "$cpu" "$([ $rc = 0 ] && echo ok || echo "FAILED ($rc)")")")
  echo "=== stage $name: ${secs}s (cpu ${cpu}s)"
}

# background_stage NAME command... starts a stage beside the next ones, its output kept until finish_background
# prints it and records its wall and CPU time (the CPU of what it ran: only it is waited for in between).
background=""
background_stage() {
  background=$1; shift
  background_t0=$(date +%s); background_log=$(mktemp)
  echo "=== stage $background: in the background"
  "$@" > "$background_log" 2>&1 &
  background_pid=$!
}
finish_background() {
  [ -n "$background" ] || return 0
  local rc=0 c0 c1
  child_cpu c0
  wait "$background_pid" || rc=$?
  child_cpu c1
  cat "$background_log"; rm -f "$background_log"
  local secs=$(( $(date +%s) - background_t0 )) cpu=$(( c1 - c0 ))
  [ $rc = 0 ] || status=1
  times+=("$(printf '%-16s %6ss  cpu %6ss  %s' "$background" "$secs" "$cpu" "$([ $rc = 0 ] && echo ok || echo "FAILED ($rc)")")")
  echo "=== stage $background: ${secs}s (cpu ${cpu}s)"
  background=""
}

# build_stage NAME DIR build.sh-args...: a build stage, then the compile seconds of the units it compiled (from the
# lines the build added to DIR/.ninja_log: one job each, so on a loaded machine a little over their CPU) and its
# ten heaviest, kept for the end of the run.
heavy=()
build_stage() {
  local name=$1 dir=$2; shift 2
  local before=$cpu_file.ninja
  cp "$dir/.ninja_log" "$before" 2>/dev/null || : > "$before"
  stage "$name" "$here/build.sh" "$dir" "$@"
  [ -f "$dir/.ninja_log" ] || return 0
  local units=$cpu_file.units
  awk -F'\t' 'FILENAME == ARGV[1] { old[$0] = 1; next }
    !($0 in old) && $4 ~ /\.(o|pch|gch)$/ { printf "%.1f\t%s\n", ($2 - $1) / 1000, $4 }' "$before" "$dir/.ninja_log" |
    sort -gr > "$units"
  heavy+=("$(awk -F'\t' -v name="$name" '{ sum += $1 } NR <= 10 { top = top sprintf("\n  %6.1fs  %s", $1, $2) }
    END { printf "%s: %d units compiled, %.0f compile-s; the ten heaviest:%s", name, NR, sum, top }' "$units")")
  echo "${heavy[-1]}"
}

stage setup "$here/setup.sh"
stage format "$here/format-check.sh"
"$here/stray-check.sh" before "$stray"

# The plain build (gcc, RelWithDebInfo) is what run.sh makes and every landing builds with its tests; CI leaves it out:
# each source compiles once there, in the sanitizer build below, which also proves the programs and the benchmarks
# compile. KW_PLAIN=1 brings it back under CI (line tables only there, as the sanitizer builds carry).
if [ "${KW_PLAIN:-$([ -n "${CI:-}" ] && echo 0 || echo 1)}" != 0 ] || [ "${KW_PLAIN_TESTS:-0}" != 0 ]; then
  plain=()
  if [ -n "${CI:-}" ]; then
    plain=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
  fi
  if [ "${KW_PLAIN_TESTS:-0}" != 0 ]; then
    build_stage build "$top/build" RelWithDebInfo -DKW_BUILD_TESTS=ON "${plain[@]}"
    stage tests bash -c "cd '$top/build' && ctest -j '$test_jobs' --output-on-failure --timeout 120"
  else
    build_stage build "$top/build" RelWithDebInfo "${plain[@]}"
  fi
fi

# The sanitizer build: libraries, programs, tests, benchmarks (compiled only: they run by hand, in a plain build) and
# the fuzz targets, which link its objects (its code carries the fuzzer's coverage, the test programs' own code not).
# The fuzz budget: 300 s, 180 s under CI, where the stage runs beside the thread sanitizer's suite (about 120 s on two
# cores) and the 120 s more would be a sixteenth of a two-core run's 30 minutes; new targets are soaked when they land.
export KW_FUZZ_SECONDS=${KW_FUZZ_SECONDS:-$([ -n "${CI:-}" ] && echo 180 || echo 300)}
fuzz=OFF
if [ "${KW_FUZZ_SECONDS}" != 0 ] && compgen -G "$top/fuzz/*.cmake" > /dev/null; then
  fuzz=ON
fi
asan=0
if [ "${KW_ASAN:-1}" != 0 ] || [ $fuzz = ON ]; then
  asan=1
  only=()
  [ "${KW_ASAN:-1}" != 0 ] || only=(kw_fuzz_targets)
  KW_TARGETS="${only[*]}" build_stage asan-build "$top/build-asan" Asan -DKW_BUILD_TESTS=ON -DKW_BUILD_BENCH=ON \
    -DKW_TEST_PCH="${KW_TEST_PCH:-ON}" -DKW_BUILD_FUZZ=$fuzz
fi
# Each changed public header compiles on its own (KW_HEADER_CHECK=all: every one), in a build already configured.
checked=$top/build-asan
[ $asan = 1 ] || checked=$top/build
[ ! -d "$checked" ] || stage header-check "$here/header-check.sh" "$checked"

# Under the thread sanitizer, the test programs labelled tsan (KW_TSAN_TESTS in CMakeLists.txt says why each) and only
# what they link, at -O1 without debug information (a report still names the functions).
if [ "${KW_TSAN:-1}" != 0 ]; then
  KW_TARGETS=kw_tsan_tests build_stage tsan-build "$top/build-tsan" Tsan -DKW_BUILD_TESTS=ON -DKW_BUILD_BENCH=OFF \
    -DKW_SANITIZER_DEBUG_INFO="${KW_TSAN_DEBUG_INFO:--g0}"
fi
# The fuzz targets run for a fixed wall time, beside the thread sanitizer's suite: the suite mostly waits on timers
# and peers (on two cores it kept about half a core busy), so the fuzzers keep most of the machine and the suite adds
# little wall time of its own.
if [ $fuzz = ON ]; then
  background_stage fuzz "$here/fuzz.sh" "$top/build-asan" "$KW_FUZZ_SECONDS"
fi
if [ "${KW_TSAN:-1}" != 0 ]; then
  stage tsan-tests bash -c "cd '$top/build-tsan' && TSAN_OPTIONS=halt_on_error=1 ctest -j '$test_jobs' --output-on-failure \
     --timeout 240 -L '^tsan\$'"
fi
finish_background
# intercept_tls_get_addr=0: clang 14's runtime can take a library's dynamic TLS block for an old glibc header and
# read past it, and the leak check's tracer then dies at exit (seen on tests that load components, about 1 run in 5
# on one loaded core; none in 80 with it off).
if [ "${KW_ASAN:-1}" != 0 ]; then
  stage asan-tests bash -c "cd '$top/build-asan' && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -j '$test_jobs' --output-on-failure --timeout 240"
fi
stage stray-check "$here/stray-check.sh" after "$stray"

# What failed, last, where a log cut to its end still shows it: the fuzz targets' gist and the failed tests' names.
for f in "$top/build-asan/fuzz-failures.log" "$top"/build*/Testing/Temporary/LastTestsFailed.log; do
  [ -s "$f" ] && [ "$f" -nt "$run_mark" ] && { echo "=== failed, from $f"; cat "$f"; }
done
echo "=== heaviest compiles"
printf '%s\n' "${heavy[@]}"
echo "=== stage times"
printf '%s\n' "${times[@]}"
child_cpu c1
echo "total $(( $(date +%s) - started ))s, cpu ${c1}s"
exit $status
