#!/usr/bin/env bash
# Installs what is needed, builds, and runs the system's main job: two clients of the client core meeting on the
# loopback conference server (scripts/meeting.sh), each meeting window's picture left in the build folder, after a
# short voice call between two kwvoicecall processes (scripts/voicecall.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
source "$here/env.sh"
"$here/build.sh" "$top/build" RelWithDebInfo > "$top/build.log" 2>&1 || { tail -50 "$top/build.log"; exit 1; }
# A short voice call between two ends of the voice engine first.
"$here/voicecall.sh" "$top/build/bin" "$top/build"
exec "$here/meeting.sh" "$top/build/bin" "$top/build"
