#!/usr/bin/env bash
# changed-files.sh [base]: the files changed since base (default: where the branch left main, or the last commit when
# on main) plus uncommitted ones, one a line, those that still exist. The checks of changed files read this.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-${KW_CHANGED_BASE:-}}
if [ -z "$base" ]; then
  if git rev-parse -q --verify main > /dev/null && [ "$(git merge-base HEAD main)" != "$(git rev-parse HEAD)" ]; then
    base=$(git merge-base HEAD main)
  elif git rev-parse -q --verify HEAD~1 > /dev/null; then
    base=HEAD~1
  else
    base=HEAD
  fi
fi
echo "# since $(git rev-parse --short "$base")"
{ git diff --name-only --diff-filter=ACMR "$base" HEAD; git diff --name-only --diff-filter=ACMR HEAD; } | sort -u |
  while read -r f; do [ -f "$f" ] && echo "$f"; done
