#!/usr/bin/env bash
# What playing a file costs the host, and how quickly a sound starts,
# replaces another and stops, beside aplay and paplay, through a private
# PulseAudio and a private PipeWire (its ALSA plugin). Not a test stage.
#   scripts/bench-player.sh [RUNS [ROUNDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3} rounds=${2:-20}
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev libbenchmark-dev libsndfile1-dev \
  pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_BENCH=ON \
  -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target player_cost
bench="$PWD/build/bench/bench/player_cost"
work=$(mktemp -d)

echo "=== PulseAudio"
source scripts/pulseaudio-server.sh
(
  trap 'pulseaudio_server_stop "$work/pulse"' EXIT
  mkdir -p "$work/pulse"
  pulseaudio_server_start "$work/pulse"
  printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$work/pulse/alsa.conf"
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$work/pulse/alsa.conf"
  "$bench" cost "$runs"
  MONITOR=kelvra_out.monitor "$bench" timing "$rounds"
)

echo "=== PipeWire, through its ALSA plugin"
source scripts/pipewire-server.sh
(
  trap 'pipewire_server_stop' EXIT
  mkdir -p "$work/pipewire"
  pipewire_server_start "$work/pipewire" pipewire
  "$bench" cost "$runs"
  MONITOR=kelvra_out.monitor "$bench" timing "$rounds"
)
rm -rf "$work"
