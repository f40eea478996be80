#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build, the fuzz targets for a bounded time,
# the block store under the thread sanitizer, then the sanitizer build, whose CTest summary closes the output.
# KW_FUZZ_SECONDS=0, KW_TSAN=0 or KW_ASAN=0 skip those passes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
source "$here/env.sh"
status=0

"$here/build.sh" "$top/build" RelWithDebInfo
(cd "$top/build" && ctest -j "$jobs" --output-on-failure --timeout 120) || status=1

if [ "${KW_FUZZ_SECONDS:-30}" != 0 ] && compgen -G "$top/fuzz/*.cmake" > /dev/null; then
  CC=clang CXX=clang++ "$here/build.sh" "$top/build-fuzz" Debug -DKW_BUILD_FUZZ=ON -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCH=OFF
  "$here/fuzz.sh" "$top/build-fuzz" "${KW_FUZZ_SECONDS:-30}" || status=1
fi
# The block store's tests under the thread sanitizer: they cross between the caller's and the store's thread.
if [ "${KW_TSAN:-1}" != 0 ]; then
  cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Tsan -DKW_BUILD_BENCH=OFF > "$top/build-tsan.configure.log" 2>&1 || { cat "$top/build-tsan.configure.log"; exit 1; }
  cmake --build "$top/build-tsan" -j "$jobs" --target filestore_tests
  (cd "$top/build-tsan" && TSAN_OPTIONS=halt_on_error=1 ctest -j "$jobs" --output-on-failure --timeout 240 \
     -R '^(CFileStoreStoreTest|CFMBlock[A-Za-z]*Test|CFMServingBlockTest|CFMOwnerTest|CFMServingOwnerTest|FMFileIDTest|CDiskFileTest)\.') || status=1
fi
if [ "${KW_ASAN:-1}" != 0 ]; then
  "$here/build.sh" "$top/build-asan" Asan -DKW_BUILD_BENCH=OFF
  (cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -j "$jobs" --output-on-failure --timeout 240) || status=1
fi

exit $status
