#!/usr/bin/env bash
# demo.sh bin-dir: runs what is built so far and says plainly what is not there yet.
set -euo pipefail
bin=$1
echo "Built libraries:"
for l in "$bin"/lib*.so; do [ -e "$l" ] && echo "  $(basename "$l")"; done
echo "Not built yet: the client core and its components, the media engines."
if [ -x "$bin/kwpeer" ]; then
  echo "Two processes exchanging data on 127.0.0.1 through the connection manager:"
  "$bin/kwpeer" --demo
else
  echo "The peer program (kwpeer) and the client core are not built yet: nothing to run beyond the libraries."
fi
