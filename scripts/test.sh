#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. Stages: the format check of changed files; the plain build
# (libraries, programs, benchmarks; its tests only outside CI or with KW_BUILD_TESTS=ON); the block store under the
# thread sanitizer; the sanitizer build, its fuzz targets within one shared time budget, and the suite in it. Each
# stage prints its wall time, the last line the total.
# KW_FUZZ_SECONDS=0, KW_TSAN=0 or KW_ASAN=0 skip those passes; KW_PLAIN_TESTS=1 also runs the suite in the plain build.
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
trap 'rm -f "$cpu_file" "$run_mark"' EXIT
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

stage setup "$here/setup.sh"
stage format "$here/format-check.sh"

# CI's plain build carries line tables only, as the sanitizer builds do: enough for a crash's stack trace, and about a
# fifth less compile time than full debug information.
plain=()
if [ -n "${CI:-}" ]; then
  plain=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
fi
if [ "${KW_PLAIN_TESTS:-0}" != 0 ]; then
  stage build "$here/build.sh" "$top/build" RelWithDebInfo -DKW_BUILD_TESTS=ON "${plain[@]}"
  stage tests bash -c "cd '$top/build' && ctest -j '$test_jobs' --output-on-failure --timeout 120"
else
  stage build "$here/build.sh" "$top/build" RelWithDebInfo "${plain[@]}"
fi
# Each changed public header compiles on its own (KW_HEADER_CHECK=all: every one).
stage header-check "$here/header-check.sh" "$top/build"

# The block store's tests under the thread sanitizer: they cross between the caller's and the store's thread; the
# media strings shared between threads; the conference sessions, whose sends cross from workers to the conference
# thread and whose voice runs on the network thread; the log, written from every thread and closed at exit; the
# storage of large data blocks, kept by one thread and taken by another; and the media pools, whose blocks are freed
# on other threads than took them.
if [ "${KW_TSAN:-1}" != 0 ]; then
  stage tsan-build env KW_TARGETS="filestore_tests zrbase_tests zrbase_mempool_tests kwconfsess_tests kwframework_tests" "$here/build.sh" "$top/build-tsan" Tsan -DKW_BUILD_TESTS=ON \
    -DKW_BUILD_BENCH=OFF
  stage tsan-tests bash -c "cd '$top/build-tsan' && TSAN_OPTIONS=halt_on_error=1 ctest -j '$test_jobs' --output-on-failure --timeout 240 \
     -R '^(CFileStoreStoreTest|CFMBlock[A-Za-z]*Test|CFMServingBlockTest|CFMOwnerTest|CFMServingOwnerTest|FMFileIDTest|CDiskFileTest|ZrStringTest|CConfSessionTest|CConfDataConnectionTest|CConfVoiceProcessTest|CConfConnectionTest|CConfProviderTest|CKwLogTest|CKwDataBlockCacheTest|CKwEventQueue[A-Za-z]*Test|CKwLightMutexTest|CKwReactor[A-Za-z0-9]*Test|CKwThread[A-Za-z]*Test|CNetworkFixture|CTaskFixture|CrossThreadFixture|Zr(Mempool[A-Za-z]*|ThreadEnd|ThreadHeap|ThreadCache)Test)\.'"
fi
# The suite: once, in the sanitizer build. The fuzz targets are built there too (its code carries the fuzzer's
# coverage, the test programs' own code not), so each source compiles once for both; they fuzz within one shared
# time budget before the suite runs.
fuzz=OFF
if [ "${KW_FUZZ_SECONDS:-300}" != 0 ] && compgen -G "$top/fuzz/*.cmake" > /dev/null; then
  fuzz=ON
fi
if [ "${KW_ASAN:-1}" != 0 ] || [ $fuzz = ON ]; then
  only=()
  [ "${KW_ASAN:-1}" != 0 ] || only=(KW_TARGETS=kw_fuzz_targets)
  stage asan-build env "${only[@]}" "$here/build.sh" "$top/build-asan" Asan -DKW_BUILD_TESTS=ON -DKW_BUILD_BENCH=OFF \
    -DKW_TEST_PCH="${KW_TEST_PCH:-ON}" -DKW_BUILD_FUZZ=$fuzz
fi
if [ $fuzz = ON ]; then
  stage fuzz "$here/fuzz.sh" "$top/build-asan" "${KW_FUZZ_SECONDS:-300}"
fi
if [ "${KW_ASAN:-1}" != 0 ]; then
  stage asan-tests bash -c "cd '$top/build-asan' && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -j '$test_jobs' --output-on-failure --timeout 240"
fi

# What failed, last, where a log cut to its end still shows it: the fuzz targets' gist and the failed tests' names.
for f in "$top/build-asan/fuzz-failures.log" "$top"/build*/Testing/Temporary/LastTestsFailed.log; do
  [ -s "$f" ] && [ "$f" -nt "$run_mark" ] && { echo "=== failed, from $f"; cat "$f"; }
done
echo "=== stage times"
printf '%s\n' "${times[@]}"
child_cpu c1
echo "total $(( $(date +%s) - started ))s, cpu ${c1}s"
exit $status
