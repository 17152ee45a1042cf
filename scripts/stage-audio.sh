#!/usr/bin/env bash
# Plays and captures real sound: starts a private PulseAudio of its own (own HOME
# and runtime folder; no other server is touched) whose null sinks keep real
# time, routes ALSA's default device to it and runs the tests labelled realsound.
# A skipped test fails this stage: the tests are told the server is required.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$(nproc)"

work=$(mktemp -d)
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
socket="$work/run/pulse.sock"
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no --disable-shm=yes --log-target=file:"$work/pulse.log" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" \
  --load="module-null-sink sink_name=kelvra_out rate=44100" \
  --load="module-null-sink sink_name=kelvra_in rate=44100" \
  >"$work/pulse.out" 2>&1 &
server_pid=$!

export PULSE_SERVER="unix:$socket"
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null || { cat "$work/pulse.out" "$work/pulse.log" >&2; exit 1; }
pactl set-default-sink kelvra_out
pactl set-default-source kelvra_in.monitor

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
