#!/usr/bin/env bash
# stray-check.sh before|after STATE: what a test run leaves outside its folders. "before" writes the names at the
# top of / and in the home folder (four levels down) to STATE; "after" lists them again and fails, naming each one,
# when any is new. Tests write only inside the build folder or their own temporary folders.
set -euo pipefail
mode=${1:?usage: stray-check.sh before|after STATE}
state=${2:?usage: stray-check.sh before|after STATE}
home=${HOME:-/root}

names() {
  { find / -xdev -mindepth 1 -maxdepth 1; find "$home" -xdev -mindepth 1 -maxdepth 4; } 2> /dev/null | LC_ALL=C sort -u
}

case $mode in
  before) names > "$state" ;;
  after)
    new=$(LC_ALL=C comm -13 "$state" <(names))
    if [ -n "$new" ]; then
      echo "stray-check: new outside the tests' folders (in / or $home):"
      echo "$new"
      exit 1
    fi
    echo "stray-check: nothing new in / or $home" ;;
  *) echo "stray-check: before or after, not $mode"; exit 2 ;;
esac
