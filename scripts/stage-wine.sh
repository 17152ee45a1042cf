#!/usr/bin/env bash
# Cross-builds kelvra.dll with mingw-w64 and tests it under Wine: the module
# as a host binds it, the platform-independent suites against the DLL,
# synthesis and WAV output against the Linux build, and playback and capture
# through a private PulseAudio server with null sinks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev libsndfile1-dev g++-mingw-w64-i686 \
  googletest wine wine32:i386 pulseaudio pulseaudio-utils sox

jobs=$(nproc)
toolchain=$root/cmake/toolchain-i686-w64-mingw32.cmake

echo "--- cross build: kelvra.dll"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win32 -j"$jobs"
echo "--- cross build: tests"
cmake -S tests/windows -B build/win32-tests -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKELVRA_MINGW_THREADS=posix \
  -DKELVRA_DLL_DIR="$root/build/win32" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win32-tests -j"$jobs"
echo "--- native build for comparison"
cmake -S . -B build/wine-linux -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/wine-linux --target kelvra -j"$jobs"
helpers=$root/build/wine-linux/helpers
mkdir -p "$helpers"
cc -O2 -Wall -Iinclude tests/windows/synth_dump.c -Lbuild/wine-linux -lkelvra -Wl,-rpath,"$root/build/wine-linux" \
  -o "$helpers/synth_dump"
cc -O2 -Wall tests/windows/native/synth_compare.c -o "$helpers/synth_compare"
cc -O2 -Wall tests/windows/native/tone_check.c tests/windows/tone_frequency.c -o "$helpers/tone_check"
bin=$root/build/win32-tests/bin

# Everything the stage starts lives under one temporary folder and is ended by its id.
work=$(mktemp -d /tmp/kelvra-wine-stage.XXXXXX)
pulse_pid="" background_pids=()
cleanup() {
  for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null || true
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private sound server: playback goes to one null sink, whose monitor we
# listen to; capture reads the monitor of another, into which we play tones.
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cat >"$work/server.pa" <<PA
load-module module-native-protocol-unix socket=$work/native auth-anonymous=1
load-module module-null-sink sink_name=kelvra_play rate=44100 channels=2
load-module module-null-sink sink_name=kelvra_capture rate=44100 channels=1
set-default-sink kelvra_play
set-default-source kelvra_capture.monitor
PA
HOME=$work/home XDG_RUNTIME_DIR=$work/run PULSE_RUNTIME_PATH=$work/run \
  pulseaudio -n -F "$work/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  --log-target=file:"$work/pulse.log" >/dev/null 2>&1 &
pulse_pid=$!
export PULSE_SERVER=unix:$work/native PULSE_RUNTIME_PATH=$work/run PULSE_COOKIE=$work/home/cookie
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null

export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "--- Wine prefix"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1
# Until the prefix's set-up processes have ended, programs stall and stay mute.
wineserver -w

echo "--- tests under Wine"
ctest --test-dir build/win32-tests --output-on-failure

echo "--- synthesis and WAV files: Linux build against the DLL"
compare=$work/compare
mkdir -p "$compare"
(cd "$compare" && "$helpers/synth_dump" linux.bin linux && wine "$bin/synth_dump.exe" windows.bin windows)
"$helpers/synth_compare" "$compare/linux.bin" "$compare/windows.bin"
for wav in mono stereo odd empty; do
  cmp "$compare/linux-$wav.wav" "$compare/windows-$wav.wav"
done
echo "WAV files identical: mono, stereo, odd, empty"

echo "--- playback and capture through PulseAudio"
cd "$work"
# One recording of the playback sink's monitor runs throughout; each step is
# judged on the part written while it ran. The monitor hands its data over
# late, by up to a second or so, hence the wait after each step.
parec -d kelvra_play.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 >heard.raw &
background_pids+=("$!")
sleep 1
# heard HZ MIN_SECONDS COMMAND...: runs COMMAND, then checks what the sink played meanwhile.
heard() {
  local hz=$1 min_seconds=$2 from
  shift 2
  from=$(stat -c %s heard.raw)
  "$@"
  sleep 1.5
  "$helpers/tone_check" heard.raw 44100 "$hz" 3 "$min_seconds" "$from" "$(stat -c %s heard.raw)"
}
sox -n -r 44100 -c 1 -b 16 tone440.wav synth 3 sine 440 vol 0.5
sox -n -r 44100 -c 1 -b 16 short523.wav synth 0.5 sine 523.25 vol 0.5

# The prefix's first use of sound sets up its devices, which takes a while.
wine "$bin/audio_check.exe" play short523.wav 1 600 >/dev/null
heard 440 1.5 wine "$bin/audio_check.exe" play tone440.wav 1 2500
# Looping: a half-second file sounds for the whole two seconds, then stops.
heard 523.25 1.5 wine "$bin/audio_check.exe" play short523.wav 0 2000
heard 0 0 true

# Array playback alternates its two temporary files.
wine "$bin/audio_check.exe" clean
heard 660 0.8 wine "$bin/audio_check.exe" playmono 660 1500 -1
heard 880 0.8 wine "$bin/audio_check.exe" playstero 880 1500 1
heard 660 0.8 wine "$bin/audio_check.exe" playmono 660 1500 0

# Capture: a steady tone into the capture sink, recorded by the DLL.
sox -n -r 44100 -c 1 -b 16 tone1000.wav synth 60 sine 1000 vol 0.5
paplay -d kelvra_capture tone1000.wav &
background_pids+=("$!")
sleep 0.5
for _ in 1 2 3; do wine "$bin/audio_check.exe" record 1000; done
wine "$bin/audio_check.exe" recordfile captured.wav 1000
[ "$(stat -c %s temp.wav)" -eq 44 ]
echo "=== wine stage passed"
