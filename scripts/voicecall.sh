#!/usr/bin/env bash
# voicecall.sh BIN_DIR OUT_DIR: a short voice call between two kwvoicecall processes on the voice kit's back end,
# the speaker's RTP through kwfaultrelay (5 % of the datagrams dropped) to the listener, whose speakers write
# OUT_DIR/voicecall-heard.wav; prints both ends' counts and the relay's.
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out"
speech="$out/voicecall-speech.wav"
espeak-ng -w "$out/voicecall-raw.wav" "Hello from the other end of the call."
sox "$out/voicecall-raw.wav" -b 16 "$speech" rate 16000 channels 1
export KW_QUENAV_INI="$out/voicecall-quenav.ini"
log="$out/voicecall-listener.log"
"$bin/kwvoicecall" --engine 0 --listen 0 --peer 127.0.0.1:9 --out "$out/voicecall-heard.wav" --seconds 5 \
  > "$log" 2>/dev/null &
listener=$!
for _ in $(seq 100); do grep -q '^LISTEN ' "$log" && break; sleep 0.1; done
listen_port=$(sed -n 's/^LISTEN //p' "$log")
coproc RELAY { "$bin/kwfaultrelay" --udp --listen 127.0.0.1:0 --target "127.0.0.1:$listen_port" --seed 1; }
read -r _ relay_port <&"${RELAY[0]}"
read -r _ <&"${RELAY[0]}"
echo "loss up 5" >&"${RELAY[1]}"
read -r answer <&"${RELAY[0]}"
"$bin/kwvoicecall" --engine 0 --listen 0 --peer "127.0.0.1:$relay_port" --in "$speech" --seconds 4 2>/dev/null |
  sed -n 's/^DONE/speaker: DONE/p'
wait "$listener"
sed -n 's/^DONE/listener: DONE/p' "$log"
echo "stats" >&"${RELAY[1]}"
read -r stats <&"${RELAY[0]}"
echo "relay: $answer; $stats"
echo "quit" >&"${RELAY[1]}"
echo "heard: $out/voicecall-heard.wav"
