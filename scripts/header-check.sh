#!/usr/bin/env bash
# header-check.sh build-dir [base]: compiles on its own each public header changed since base
# (scripts/changed-files.sh), through the build's kw_header_check sources. KW_HEADER_CHECK=all checks every one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
dir=$1; shift
if [ "${KW_HEADER_CHECK:-changed}" = all ]; then
  exec cmake --build "$dir" -j "$jobs" --target kw_header_check
fi
mapfile -t lines < <("$here/changed-files.sh" "$@")
mapfile -t all < <(ninja -C "$dir" -t targets all | sed -n 's|^\(.*/kw-header-check/.*\.h\.cpp\.o\): .*|\1|p')
objs=()
for f in "${lines[@]:1}"; do
  [[ "$f" == *.h ]] || continue
  for o in "${all[@]}"; do
    [[ "$o" == */kw-header-check/$f.cpp.o ]] && objs+=("$o")
  done
done
echo "header check: ${#objs[@]} changed public headers ${lines[0]#\# }"
[ ${#objs[@]} = 0 ] || ninja -C "$dir" -j "$jobs" "${objs[@]}"
