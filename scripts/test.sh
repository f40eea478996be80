#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. Stages: the format check of changed files; the plain build
# (libraries, programs, benchmarks; its tests only outside CI or with KW_BUILD_TESTS=ON); the fuzz targets within one
# shared time budget; the block store under the thread sanitizer; the suite in the sanitizer build. Each stage prints
# its wall time, the last line the total.
# KW_FUZZ_SECONDS=0, KW_TSAN=0 or KW_ASAN=0 skip those passes; KW_PLAIN_TESTS=1 also runs the suite in the plain build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
status=0
times=()
started=$(date +%s)

# stage NAME command...: runs one stage, records its wall time; a failing stage fails the run but not the others.
stage() {
  local name=$1; shift
  local t0=$(date +%s) rc=0
  echo "=== stage $name"
  "$@" || rc=$?
  local secs=$(( $(date +%s) - t0 ))
  [ $rc = 0 ] || status=1
  times+=("$(printf '%-16s %6ss  %s' "$name" "$secs" "$([ $rc = 0 ] && echo ok || echo "FAILED ($rc)")")")
  echo "=== stage $name: ${secs}s"
}

stage setup "$here/setup.sh"
stage format "$here/format-check.sh"

if [ "${KW_PLAIN_TESTS:-0}" != 0 ]; then
  stage build "$here/build.sh" "$top/build" RelWithDebInfo -DKW_BUILD_TESTS=ON
  stage tests bash -c "cd '$top/build' && ctest -j '$jobs' --output-on-failure --timeout 120"
else
  stage build "$here/build.sh" "$top/build" RelWithDebInfo
fi
# Each changed public header compiles on its own (KW_HEADER_CHECK=all: every one).
stage header-check "$here/header-check.sh" "$top/build"

if [ "${KW_FUZZ_SECONDS:-300}" != 0 ] && compgen -G "$top/fuzz/*.cmake" > /dev/null; then
  # Only the fuzz targets and what they link.
  stage fuzz-build env CC=clang CXX=clang++ KW_TARGETS=kw_fuzz_targets "$here/build.sh" "$top/build-fuzz" Debug \
    -DKW_BUILD_FUZZ=ON -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCH=OFF
  # One wall-time budget for all targets together (KW_FUZZ_SECONDS), however many there are.
  stage fuzz "$here/fuzz.sh" "$top/build-fuzz" "${KW_FUZZ_SECONDS:-300}"
fi
# The block store's tests under the thread sanitizer: they cross between the caller's and the store's thread; the
# media strings shared between threads; and the conference sessions, whose sends cross from workers to the conference
# thread and whose voice runs on the network thread.
if [ "${KW_TSAN:-1}" != 0 ]; then
  stage tsan-build env KW_TARGETS="filestore_tests zrbase_tests kwconfsess_tests" "$here/build.sh" "$top/build-tsan" Tsan -DKW_BUILD_TESTS=ON \
    -DKW_BUILD_BENCH=OFF
  stage tsan-tests bash -c "cd '$top/build-tsan' && TSAN_OPTIONS=halt_on_error=1 ctest -j '$jobs' --output-on-failure --timeout 240 \
     -R '^(CFileStoreStoreTest|CFMBlock[A-Za-z]*Test|CFMServingBlockTest|CFMOwnerTest|CFMServingOwnerTest|FMFileIDTest|CDiskFileTest|ZrStringTest|CConfSessionTest|CConfDataConnectionTest|CConfVoiceProcessTest|CConfConnectionTest|CConfProviderTest)\.'"
fi
# The suite: once, in the sanitizer build.
if [ "${KW_ASAN:-1}" != 0 ]; then
  stage asan-build "$here/build.sh" "$top/build-asan" Asan -DKW_BUILD_TESTS=ON -DKW_BUILD_BENCH=OFF \
    -DKW_TEST_PCH="${KW_TEST_PCH:-ON}"
  stage asan-tests bash -c "cd '$top/build-asan' && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -j '$jobs' --output-on-failure --timeout 240"
fi

echo "=== stage times"
printf '%s\n' "${times[@]}"
echo "total $(( $(date +%s) - started ))s"
exit $status
