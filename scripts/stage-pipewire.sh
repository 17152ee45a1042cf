#!/usr/bin/env bash
# Plays and captures real sound through a private, headless PipeWire
# (scripts/pipewire-server.sh) and runs the tests labelled realsound, once for
# each way ALSA reaches PipeWire: its own ALSA plugin, and the PulseAudio plugin
# over pipewire-pulse. A skipped test fails this stage: the tests are told the
# server is required. stage-pipewire.sh ROUTE runs one route only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  alsa-utils
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$(nproc)"

source scripts/pipewire-server.sh
work=$(mktemp -d)
trap 'pipewire_server_stop; rm -rf "$work"' EXIT

status=0
for route in ${1:-pipewire pulse}; do
  echo "--- ALSA through the $route plugin"
  mkdir -p "$work/$route"
  pipewire_server_start "$work/$route" "$route"
  export KELVRA_TEST_PULSE_SERVER="$PULSE_SERVER"
  export KELVRA_TEST_OUTPUT_MONITOR=kelvra_out.monitor
  export KELVRA_TEST_INPUT_SINK=kelvra_in
  export KELVRA_TEST_REQUIRE_REAL_SOUND=1
  # The server's faults: tests freeze and kill what server.pids lists, and start it again.
  export KELVRA_TEST_SERVER_PIDS="$work/$route/pipewire/server.pids"
  export KELVRA_TEST_SERVER_RESTART="bash $PWD/scripts/pipewire-server.sh restart $work/$route"
  # One at a time: the tests share the server's sinks. The measured figures are shown.
  log="$work/$route/ctest.log"
  ctest --test-dir build/native --output-on-failure -L realsound --no-tests=error -V >"$log" 2>&1 || status=$?
  grep -E "Hz|sample|sounded|lasted|took|returned after|windows" "$log" | sed 's/^[0-9]*: //' || true
  [ "$status" -eq 0 ] || { cat "$log"; pipewire_server_logs "$work/$route/pipewire"; }
  tail -n 3 "$log"
  pipewire_server_stop
  [ "$status" -eq 0 ] || break
done
exit "$status"
