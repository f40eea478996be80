#!/usr/bin/env bash
# build.sh [build-dir] [build-type] [extra cmake args...]: configures and builds everything (or only the targets
# named in KW_TARGETS, separated by spaces).
set -euo pipefail
source "$(dirname "$0")/env.sh"
dir=${1:-$top/build}; type=${2:-RelWithDebInfo}; shift $(( $# > 2 ? 2 : $# ))
# The sanitizer builds use clang: it compiles them in about 60 % of gcc's time, and its sanitizers check more (float
# casts, enum loads). CC and CXX choose another compiler.
compiler=()
case $type in
  Asan|Tsan)
    compiler=(-DCMAKE_C_COMPILER="$(command -v "${CC:-clang}")" -DCMAKE_CXX_COMPILER="$(command -v "${CXX:-clang++}")") ;;
esac
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${compiler[@]}" "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
targets=()
for t in ${KW_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
