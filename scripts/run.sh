#!/usr/bin/env bash
# Installs what is needed, builds, and runs the system's main job.
# Until the client core exists this shows what is built: two processes exchanging data on loopback.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
source "$here/env.sh"
"$here/build.sh" "$top/build" RelWithDebInfo > "$top/build.log" 2>&1 || { tail -50 "$top/build.log"; exit 1; }
"$top/build/bin/kwconfserver" --demo || true  # two clients meet on the loopback conference server
exec "$here/demo.sh" "$top/build/bin"
