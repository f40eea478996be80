#!/usr/bin/env bash
# format-check.sh [base]: checks the C and C++ files changed since base (scripts/changed-files.sh) against
# .clang-format. Prints the files off format; fails if any.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/.."
command -v clang-format > /dev/null || { echo "clang-format is missing (scripts/packages.txt lists it)"; exit 1; }
mapfile -t lines < <("$here/changed-files.sh" "$@")
bad=0; n=0
for f in "${lines[@]:1}"; do
  [[ "$f" =~ \.(c|cc|cpp|h|hpp)$ ]] || continue
  n=$((n+1))
  if ! clang-format --dry-run -Werror "$f" > /dev/null 2>&1; then
    echo "off format: $f (clang-format -i $f)"; bad=1
  fi
done
echo "format check: $n changed files ${lines[0]#\# }"
exit $bad
