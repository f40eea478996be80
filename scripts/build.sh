#!/usr/bin/env bash
# build.sh [build-dir] [build-type] [extra cmake args...]: configures and builds everything (or only the targets
# named in KW_TARGETS, separated by spaces).
set -euo pipefail
source "$(dirname "$0")/env.sh"
dir=${1:-$top/build}; type=${2:-RelWithDebInfo}; shift $(( $# > 2 ? 2 : $# ))
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
targets=()
for t in ${KW_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
