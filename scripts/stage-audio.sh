#!/usr/bin/env bash
# Plays and captures real sound: starts a private PulseAudio of its own
# (scripts/pulseaudio-server.sh; no other server is touched) whose null sinks keep
# real time, routes ALSA's default device to it and runs the tests labelled realsound.
# A skipped test fails this stage: the tests are told the server is required.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$(nproc)"

source scripts/pulseaudio-server.sh
work=$(mktemp -d)
trap 'pulseaudio_server_stop "$work"; rm -rf "$work"' EXIT
pulseaudio_server_start "$work"

# The server's faults: tests freeze and kill what server.pids lists, and start it again.
export KELVRA_TEST_SERVER_PIDS="$work/server.pids"
export KELVRA_TEST_SERVER_RESTART="bash $PWD/scripts/pulseaudio-server.sh restart $work"
export KELVRA_TEST_PULSE_SERVER="$PULSE_SERVER"
export KELVRA_TEST_OUTPUT_MONITOR=kelvra_out.monitor
export KELVRA_TEST_INPUT_SINK=kelvra_in
export KELVRA_TEST_REQUIRE_REAL_SOUND=1
# One at a time: the tests share the server's sinks. The measured figures are shown.
status=0
ctest --test-dir build/native --output-on-failure -L realsound --no-tests=error -V >"$work/ctest.log" 2>&1 || status=$?
grep -E "Hz|sample|sounded|lasted|took|returned after|windows" "$work/ctest.log" | sed 's/^[0-9]*: //' || true
[ "$status" -eq 0 ] || cat "$work/ctest.log"
tail -n 3 "$work/ctest.log"
exit "$status"
