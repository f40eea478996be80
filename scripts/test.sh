#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build, the fuzz targets for a bounded time,
# then the sanitizer build, whose CTest summary closes the output. KW_ASAN=0 or KW_FUZZ_SECONDS=0 skip the last two.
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
if [ "${KW_ASAN:-1}" != 0 ]; then
  "$here/build.sh" "$top/build-asan" Asan -DKW_BUILD_BENCH=OFF
  (cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -j "$jobs" --output-on-failure --timeout 240) || status=1
fi

exit $status
