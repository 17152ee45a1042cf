#!/usr/bin/env bash
# A private PulseAudio: own HOME and runtime folder under one folder (no other
# server is touched), two null sinks that keep real time; kelvra_out is the
# default sink and kelvra_in's monitor the default source. Started and stopped
# by its PID, which FOLDER/server.pids lists for tests that freeze, kill and
# restart the server.
#
# Sourced:  source scripts/pulseaudio-server.sh
#           pulseaudio_server_start FOLDER; ...; pulseaudio_server_stop FOLDER
#           (exports PULSE_SERVER)
# Called:   bash scripts/pulseaudio-server.sh restart FOLDER
#           starts it again in FOLDER, after the listed server has ended
#           (it is killed first if it still runs).

source "$(dirname "${BASH_SOURCE[0]}")/server-process.sh"

# Starts the server and waits until it answers with its defaults set.
pulseaudio_server_start() {
  local base=$1 socket=$1/run/pulse.sock
  mkdir -p "$base/home" "$base/run"
  chmod 700 "$base/run"
  HOME="$base/home" XDG_RUNTIME_DIR="$base/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --disable-shm=yes --log-target=file:"$base/pulse.log" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" \
    --load="module-null-sink sink_name=kelvra_out rate=44100" \
    --load="module-null-sink sink_name=kelvra_in rate=44100" \
    >>"$base/pulse.out" 2>&1 </dev/null &
  echo $! >"$base/server.pids"
  export PULSE_SERVER="unix:$socket"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null || { cat "$base/pulse.out" "$base/pulse.log" >&2; return 1; }
  pactl set-default-sink kelvra_out
  pactl set-default-source kelvra_in.monitor
}

# Stops the listed server (thawed first, should a test have frozen it) and
# waits until it has ended.
pulseaudio_server_end() {
  local signal=$1 pid
  while read -r pid; do
    kill -CONT "$pid" 2>/dev/null || true
    kill "-$signal" "$pid" 2>/dev/null || true
    for _ in $(seq 50); do sound_server_alive "$pid" || break; sleep 0.1; done
  done <"$2/server.pids"
}

pulseaudio_server_stop() {
  [ -f "$1/server.pids" ] || return 0
  pulseaudio_server_end TERM "$1"
  rm -f "$1/server.pids"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ "${1:-}" = restart ] && [ $# -eq 2 ] || { echo "usage: $0 restart FOLDER" >&2; exit 2; }
  [ -f "$2/server.pids" ] && pulseaudio_server_end KILL "$2"
  pulseaudio_server_start "$2"
fi
