#!/usr/bin/env bash
# format-check.sh [base]: checks the C and C++ files changed since base (default: where the branch left main, or the
# last commit when on main) plus uncommitted ones against .clang-format. Prints the files off format; fails if any.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
command -v clang-format > /dev/null || { echo "clang-format is missing (scripts/packages.txt lists it)"; exit 1; }
base=${1:-${KW_FORMAT_BASE:-}}
if [ -z "$base" ]; then
  if git rev-parse -q --verify main > /dev/null && [ "$(git merge-base HEAD main)" != "$(git rev-parse HEAD)" ]; then
    base=$(git merge-base HEAD main)
  elif git rev-parse -q --verify HEAD~1 > /dev/null; then
    base=HEAD~1
  else
    base=HEAD
  fi
fi
mapfile -t files < <( { git diff --name-only --diff-filter=ACMR "$base" HEAD; git diff --name-only --diff-filter=ACMR HEAD; } \
  | grep -E '\.(c|cc|cpp|h|hpp)$' | sort -u)
bad=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --dry-run -Werror "$f" > /dev/null 2>&1; then
    echo "off format: $f (clang-format -i $f)"; bad=1
  fi
done
echo "format check: ${#files[@]} changed files since $(git rev-parse --short "$base")"
exit $bad
