#!/usr/bin/env bash
# A private, headless PipeWire: the daemon, WirePlumber and pipewire-pulse on a
# D-Bus session bus of their own, everything under one folder (own HOME, runtime,
# config and state folders), two null sinks that keep real time, and ALSA's
# default device routed to the server. Nothing outside that folder is touched;
# each process is started and stopped by its PID.
#
# Sourced:  source scripts/pipewire-server.sh
#           pipewire_server_start FOLDER [pipewire|pulse]; ...; pipewire_server_stop
# Called:   bash scripts/pipewire-server.sh [pipewire|pulse] COMMAND [ARG...]
#           runs COMMAND against a fresh server in a temporary folder.
#           bash scripts/pipewire-server.sh restart FOLDER [pipewire|pulse]
#           starts the sound server of a running start in FOLDER again, after a
#           test killed it (the bus stays up).
#
# The PIDs of the sound server itself (pipewire, WirePlumber, pipewire-pulse;
# not the bus) are listed in FOLDER/pipewire/server.pids, one a line, for
# tests that freeze, kill and restart it; a restart rewrites the list, and
# pipewire_server_stop stops what it lists too.
#
# The route names what ALSA's default device is: the PipeWire ALSA plugin
# (pipewire, the default) or the PulseAudio plugin talking to pipewire-pulse.
# Either way it takes the place of any ~/.asoundrc. For clients it exports
# PULSE_SERVER, PIPEWIRE_RUNTIME_DIR, PIPEWIRE_REMOTE and ALSA_CONFIG_PATH, and
# leaves HOME alone: a client that sets a HOME and XDG_RUNTIME_DIR of its own
# (as the real-sound tests do) still reaches this server. The sinks: kelvra_out is the default sink (listen to
# kelvra_out.monitor), and whatever is played into kelvra_in is the default
# source, kelvra_in.monitor.
#
# The PipeWire ALSA plugin comes out of the pipewire-alsa package without
# installing it: on Debian 12 that package conflicts with pulseaudio.

pipewire_server_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pipewire_server_pids=()
pipewire_server_base=""

# The plugin folder of pipewire-alsa, matching the installed PipeWire, unpacked
# once under build/.
pipewire_alsa_plugins() {
  local version cache deb unpack
  version=$(dpkg-query -W -f='${Version}' libpipewire-0.3-0) || return 1
  cache="$pipewire_server_repo/build/pipewire-alsa/$version"
  if [ ! -f "$cache/libasound_module_pcm_pipewire.so" ]; then
    unpack=$(mktemp -d) || return 1
    # apt drops its privileges for the download: the folder must be its to write.
    chmod 755 "$unpack"
    chown _apt "$unpack" 2>/dev/null || true
    if ! (cd "$unpack" && apt-get download -q "pipewire-alsa=$version" >/dev/null 2>&1); then
      apt-get update -q >/dev/null
      (cd "$unpack" && apt-get download -q "pipewire-alsa=$version" >/dev/null) || { rm -rf "$unpack"; return 1; }
    fi
    deb=("$unpack"/pipewire-alsa_*.deb)
    dpkg-deb -x "${deb[0]}" "$unpack/root"
    mkdir -p "$cache"
    cp "$unpack"/root/usr/lib/*/alsa-lib/libasound_module_*_pipewire.so "$cache"/
    rm -rf "$unpack"
  fi
  echo "$cache"
}

# Waits up to `tenths` tenths of a second for COMMAND to succeed, giving up at
# once when a server has died.
pipewire_server_wait() {
  local tenths=$1 pid
  shift
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    for pid in "${pipewire_server_pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || return 1
    done
    sleep 0.1
  done
  "$@" >/dev/null 2>&1
}

pipewire_server_writes_config() {
  local base=$1 route=$2 plugins=$3
  # A session bus that starts no services: nothing runs that was not started here.
  cat >"$base/dbus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$base/run/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  # No devices of the machine: no sound cards, cameras or Bluetooth.
  mkdir -p "$base/config/wireplumber/main.lua.d" "$base/config/wireplumber/bluetooth.lua.d"
  cat >"$base/config/wireplumber/main.lua.d/51-headless.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
  echo 'bluez_monitor.enabled = false' >"$base/config/wireplumber/bluetooth.lua.d/51-headless.lua"
  # ALSA reads this after ~/.asoundrc, so the default device is the server's.
  {
    echo "pcm_type.pipewire { lib \"$plugins/libasound_module_pcm_pipewire.so\" }"
    echo "ctl_type.pipewire { lib \"$plugins/libasound_module_ctl_pipewire.so\" }"
    if [ "$route" = pulse ]; then
      echo 'pcm.!default { type pulse }'
      echo 'ctl.!default { type pulse }'
    else
      # The plugin finds the server's socket through PIPEWIRE_RUNTIME_DIR.
      echo 'pcm.!default { type pipewire playback_node "-1" capture_node "-1" }'
      echo 'ctl.!default { type pipewire }'
    fi
  } >"$base/alsa-default.conf"
  echo "@hooks.1 { func load files [ \"$base/alsa-default.conf\" ] errors false }" >"$base/alsa-last.conf"
}

# Starts one server process in the private environment, in the background.
pipewire_server_spawn() {
  local base=$1 name=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u PIPEWIRE_REMOTE -u PULSE_SERVER -u ALSA_CONFIG_PATH \
    HOME="$base/home" XDG_RUNTIME_DIR="$base/run" PIPEWIRE_RUNTIME_DIR="$base/run" \
    XDG_CONFIG_HOME="$base/config" XDG_STATE_HOME="$base/state" XDG_DATA_HOME="$base/data" \
    XDG_CACHE_HOME="$base/cache" DBUS_SESSION_BUS_ADDRESS="unix:path=$base/run/bus" \
    "$@" >>"$base/$name.log" 2>&1 </dev/null &
  pipewire_server_pids+=($!)
  [ "$name" = dbus ] || echo $! >>"$base/server.pids"
}

pipewire_server_logs() {
  local log
  for log in "$1"/*.log; do
    [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
  done >&2
}

# pipewire_server_start FOLDER [ROUTE]: starts everything under FOLDER/pipewire.
pipewire_server_start() {
  local base=$1/pipewire route=${2:-pipewire} plugins
  case "$route" in pipewire | pulse) ;; *) echo "unknown route: $route" >&2; return 1 ;; esac
  bash "$pipewire_server_repo/scripts/ensure-packages.sh" pipewire pipewire-bin wireplumber pipewire-pulse \
    pulseaudio-utils libasound2-plugins dbus-daemon || return 1
  plugins=$(pipewire_alsa_plugins) || { echo "cannot unpack pipewire-alsa" >&2; return 1; }
  mkdir -p "$base"/{home,run,config,state,data,cache}
  chmod 700 "$base/run"
  pipewire_server_writes_config "$base" "$route" "$plugins"

  pipewire_server_base=$base
  : >"$base/server.pids"
  pipewire_server_spawn "$base" dbus dbus-daemon --config-file="$base/dbus.conf" --nofork --nopidfile
  pipewire_server_wait 100 test -S "$base/run/bus" || { pipewire_server_logs "$base"; return 1; }
  pipewire_server_start_sound "$base"
}

# The sound server on a running bus: the daemon, its session manager,
# pipewire-pulse, the two sinks and the defaults.
pipewire_server_start_sound() {
  local base=$1 sink
  pipewire_server_spawn "$base" pipewire pipewire
  pipewire_server_wait 100 test -S "$base/run/pipewire-0" || { pipewire_server_logs "$base"; return 1; }
  pipewire_server_spawn "$base" wireplumber wireplumber
  pipewire_server_spawn "$base" pipewire-pulse pipewire-pulse

  export PULSE_SERVER="unix:$base/run/pulse/native" PIPEWIRE_RUNTIME_DIR="$base/run" PIPEWIRE_REMOTE=pipewire-0
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$base/alsa-last.conf"
  pipewire_server_wait 150 pactl info || { pipewire_server_logs "$base"; return 1; }
  for sink in kelvra_out kelvra_in; do
    pactl load-module module-null-sink sink_name="$sink" rate=44100 \
      sink_properties=device.description="$sink" >/dev/null || { pipewire_server_logs "$base"; return 1; }
  done
  # The defaults are WirePlumber's to apply; wait until the server reports them.
  pipewire_server_wait 150 pipewire_server_defaults_are_set || { pipewire_server_logs "$base"; return 1; }
}

pipewire_server_defaults_are_set() {
  pactl set-default-sink kelvra_out && pactl set-default-source kelvra_in.monitor || return 1
  [ "$(pactl get-default-sink)" = kelvra_out ] && [ "$(pactl get-default-source)" = kelvra_in.monitor ] &&
    pw-metadata -n default 0 default.audio.sink | grep -q '"kelvra_out"'
}

source "$(dirname "${BASH_SOURCE[0]}")/server-process.sh"

# Stops every process started here, newest first, and waits for each; then
# what a restart from another process started, by the PIDs it listed.
pipewire_server_stop() {
  local i pid
  for ((i = ${#pipewire_server_pids[@]} - 1; i >= 0; i--)); do
    pid=${pipewire_server_pids[i]}
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pipewire_server_pids=()
  if [ -n "$pipewire_server_base" ] && [ -f "$pipewire_server_base/server.pids" ]; then
    while read -r pid; do
      kill -CONT "$pid" 2>/dev/null || true
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do sound_server_alive "$pid" || break; sleep 0.1; done
    done <"$pipewire_server_base/server.pids"
    rm -f "$pipewire_server_base/server.pids"
  fi
  pipewire_server_base=""
}

# pipewire_server_restart FOLDER: the sound server of FOLDER/pipewire again,
# once what server.pids lists has ended.
pipewire_server_restart() {
  local base=$1/pipewire pid
  [ -f "$base/server.pids" ] || { echo "no server in $1" >&2; return 1; }
  while read -r pid; do
    kill -CONT "$pid" 2>/dev/null || true
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 50); do sound_server_alive "$pid" || break; sleep 0.1; done
  done <"$base/server.pids"
  : >"$base/server.pids"
  # A killed daemon leaves its socket, which would pass for the new one's.
  rm -f "$base/run/pipewire-0"
  export PULSE_SERVER="unix:$base/run/pulse/native" PIPEWIRE_RUNTIME_DIR="$base/run" PIPEWIRE_REMOTE=pipewire-0
  pipewire_server_start_sound "$base"
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = restart ]; then
  set -euo pipefail
  [ $# -ge 2 ] || { echo "usage: $0 restart FOLDER" >&2; exit 2; }
  pipewire_server_restart "$2"
  exit 0
fi

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  route=pipewire
  case "${1:-}" in pipewire | pulse) route=$1; shift ;; esac
  [ $# -gt 0 ] || { echo "usage: $0 [pipewire|pulse] COMMAND [ARG...]" >&2; exit 2; }
  work=$(mktemp -d)
  trap 'pipewire_server_stop; rm -rf "$work"' EXIT
  pipewire_server_start "$work" "$route"
  status=0
  "$@" || status=$?
  exit "$status"
fi
