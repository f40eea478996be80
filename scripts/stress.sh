#!/usr/bin/env bash
# Repeats the reactor, connector and transport tests of a built tree on two cores that stress-ng keeps busy, to
# show they do not depend on how fast the machine is. Usage: scripts/stress.sh BUILD_DIR [REPEATS] [REGEX]
set -euo pipefail
build=${1:?build folder}
repeats=${2:-50}
regex=${3:-Reactor|Connector|Transport}
command -v stress-ng > /dev/null || { echo "stress-ng is not installed (scripts/packages.txt)"; exit 1; }
taskset -c 0,1 stress-ng --cpu 8 --timeout 0 --quiet &
hog=$!
trap 'kill $hog 2>/dev/null || true; wait $hog 2>/dev/null || true' EXIT
cd "$build"
taskset -c 0,1 ctest -j 2 --timeout 240 --output-on-failure -R "$regex" --repeat until-fail:"$repeats"
