#!/usr/bin/env bash
# meeting.sh bin-dir out-dir: two clients of the client core meet on the loopback conference server. Each client is
# a confhost in a host folder of its own (the program, and the meeting parameter file as the web page writes it),
# with its own runtime, settings and log folders, so each is the one client of its login. Prints what each host
# saw, then each one's join and roster lines from its log; writes out-dir/meeting-NAME.png of each meeting window.
# With a display (DISPLAY set) the windows are on screen too.
set -euo pipefail
bin=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
work=$out/meeting
rm -rf "$work"
mkdir -p "$work"

server_pid=
client_pids=()
cleanup() {
  for p in "${client_pids[@]}"; do kill "$p" 2> /dev/null || true; done
  if [ -n "$server_pid" ]; then kill "$server_pid" 2> /dev/null || true; fi
  wait 2> /dev/null || true
}
trap cleanup EXIT

# Waits up to $3 seconds for the text $2 in the file $1.
wait_for() {
  local i
  for i in $(seq 1 $(($3 * 10))); do
    grep -q "$2" "$1" 2> /dev/null && return 0
    sleep 0.1
  done
  return 1
}

"$bin/kwconfserver" --ignore-stdin > "$work/server.txt" 2>&1 &
server_pid=$!
wait_for "$work/server.txt" '^PORT ' 10 || { echo "kwconfserver did not start:"; cat "$work/server.txt"; exit 1; }
port=$(sed -n 's/^PORT //p' "$work/server.txt")
echo "The loopback conference server (global controller and conference server) listens on 127.0.0.1:$port."

# start_client NAME USER-ID ROLE LEAVE-AFTER-MS
start_client() {
  local name=$1 user=$2 role=$3 leave=$4
  local dir=$work/$name
  mkdir -p "$dir/host" "$dir/run" "$dir/config" "$dir/home"
  chmod 700 "$dir/run"
  cp "$bin/confhost" "$dir/host/confhost"
  # What the web page leaves beside the host program; the client core deletes it once read.
  cat > "$dir/host/Vantorel.ini" << INI
[ConfNook]
MeetingNo=run-meeting
MeetingName=Project review
UserInfoName=$name
UserInfoEmail=${name,,}@example.org
UserRole=$role
UserID=$user
SiteID=1
MeetingType=0
MeetingDuration=3600
ControllerList=127.0.0.1:$port
defaultposition=0
INI
  rm -f "$out/meeting-$name.png"
  (
    cd "$dir/home"
    HOME=$dir/home XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config \
      "$dir/host/confhost" --shot "$out/meeting-$name.png" --leave "$leave" 2> "$dir/stderr.txt" |
      tee "$dir/host.txt" | sed -u "s/^/  [$name] /"
  ) &
  client_pids+=($!)
}

echo "Ada (host) and Bob join the meeting \"run-meeting\":"
start_client Ada 101 Host 8000
# Bob comes in once Ada is in, and leaves first: both windows show both of them.
wait_for "$work/Ada/host.txt" 'meeting entered' 60 || echo "  Ada did not enter the meeting (see $work/Ada)."
start_client Bob 102 Attendee 3000
status=0
for p in "${client_pids[@]}"; do wait "$p" || status=1; done
client_pids=()

for name in Ada Bob; do
  echo "$name's log, join and roster:"
  log=$(ls "$work/$name/config/XW/logs/"*.log 2> /dev/null | head -1 || true)
  if [ -z "$log" ]; then
    echo "  (no log)"
    status=1
    continue
  fi
  # The join's confirmation and each roster change (type 2 someone came, 1 someone went), without the stamps.
  grep -E 'OnJoinConferenceConfirm|OnConferenceRoster|HandleUpdateRoster, type=' "$log" |
    sed -E 's/^[^:]*:[^:]*:[^ ]* [0-9]+ [a-zA-Z]+: /  /' | head -20 || true
done
for name in Ada Bob; do
  if [ -s "$out/meeting-$name.png" ]; then
    echo "$name's meeting window: $out/meeting-$name.png"
  else
    echo "$name's meeting window: no picture"
    status=1
  fi
done
exit $status
