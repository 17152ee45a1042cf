#!/usr/bin/env bash
# Cross-builds the 32-bit and the 64-bit kelvra.dll with mingw-w64 and tests
# both under Wine: the module as a host binds it, the platform-independent
# suites against the DLL, temporary files and links, 10,000 load/free
# cycles, a host linked the Microsoft way against kelvra.lib, the host
# guide's C binding, synthesis and WAV output against the Linux build, and
# playback and capture through a private PulseAudio server with null sinks:
# buffers at every overlap, the DLL freed while it sounds and loaded again,
# Recordflie in a row, eight threads at once, and no sound device at all.
# One 64-bit Wine prefix runs both, the 32-bit programs through its WoW64
# side.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev libsndfile1-dev \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest wine wine32:i386 wine64 \
  pulseaudio pulseaudio-utils sox clang lld llvm

# Two builds side by side: at most 8 compile jobs together.
jobs=$(( $(nproc) > 4 ? 4 : $(nproc) ))
arches=(32 64)
triplet_32=i686-w64-mingw32 triplet_64=x86_64-w64-mingw32

# build_arch 32|64: the DLL and its tests, in build/win32 and build/win32-tests (or win64).
build_arch() {
  local arch=$1 triplet toolchain
  triplet=triplet_$arch
  toolchain=$root/cmake/toolchain-${!triplet}.cmake
  cmake -S . -B "build/win$arch" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "build/win$arch" -j"$jobs" >/dev/null
  cmake -S tests/windows -B "build/win$arch-tests" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKELVRA_MINGW_THREADS=posix \
    -DKELVRA_DLL_DIR="$root/build/win$arch" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "build/win$arch-tests" -j"$jobs" >/dev/null
}

echo "--- cross build: kelvra.dll and its tests, 32- and 64-bit"
# The two builds are mostly serial work each: side by side they take the time of one.
build_pids=()
for arch in "${arches[@]}"; do
  build_arch "$arch" >"build/win$arch-build.log" 2>&1 &
  build_pids+=("$!")
done
for i in "${!arches[@]}"; do
  wait "${build_pids[$i]}" || { cat "build/win${arches[$i]}-build.log"; exit 1; }
done
echo "--- native build for comparison"
cmake -S . -B build/wine-linux -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/wine-linux --target kelvra -j"$jobs"
helpers=$root/build/wine-linux/helpers
mkdir -p "$helpers"
cc -O2 -Wall -Iinclude tests/windows/synth_dump.c -Lbuild/wine-linux -lkelvra -Wl,-rpath,"$root/build/wine-linux" \
  -o "$helpers/synth_dump"
cc -O2 -Wall tests/windows/native/synth_compare.c -o "$helpers/synth_compare"
cc -O2 -Wall tests/windows/native/tone_check.c tests/windows/tone_frequency.c -o "$helpers/tone_check"
cc -O2 -Wall tests/windows/native/tone_sequence.c tests/windows/tone_frequency.c -lm -o "$helpers/tone_sequence"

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

export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "--- Wine prefix"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1
# Until the prefix's set-up processes have ended, programs stall and stay mute.
wineserver -w

# A temporary folder whose kelvra is a link to a folder elsewhere, which Wine
# shows as a reparse point: array playback must refuse to write through it.
mkdir -p "$work/linked-temp/elsewhere"
ln -s elsewhere "$work/linked-temp/kelvra"
KELVRA_LINKED_TEMP=$(winepath -w "$work/linked-temp")
export KELVRA_LINKED_TEMP

# msvc_link_check 32|64: a host compiled for the Microsoft ABI and linked by
# lld-link against kelvra.lib, as link.exe would, under its default /SAFESEH
# on 32-bit; it runs with no C runtime and exits with its failed checks.
msvc_link_check() {
  local arch=$1 target machine out=$work/msvc$1
  mkdir -p "$out"
  if [ "$arch" = 32 ]; then
    target=i686-pc-windows-msvc machine=i386
    cp tests/windows/msvc_kernel32.def "$out/kernel32.def"
  else
    target=x86_64-pc-windows-msvc machine=i386:x86-64
    sed -E 's/@[0-9]+$//' tests/windows/msvc_kernel32.def >"$out/kernel32.def"
  fi
  llvm-dlltool -m "$machine" -k -d "$out/kernel32.def" -l "$out/kernel32.lib"
  clang --target="$target" -ffreestanding -fno-stack-protector -O2 -Wall -Werror -Iinclude \
    -c tests/windows/msvc_host.c -o "$out/msvc_host.obj"
  lld-link /nologo /entry:host_main /subsystem:console /nodefaultlib /out:"$out/msvc_host.exe" \
    "$out/msvc_host.obj" "build/win$arch/kelvra.lib" "$out/kernel32.lib"
  if [ "$arch" = 32 ] && lld-link /nologo /entry:host_main /subsystem:console /nodefaultlib \
      /out:"$out/mingw_lib_host.exe" "$out/msvc_host.obj" "build/win$arch/libkelvra.dll.a" "$out/kernel32.lib" \
      >/dev/null 2>&1; then
    # The MinGW import library is the one /SAFESEH turns away: if it links,
    # the check above would prove nothing.
    echo "lld-link took the MinGW import library under /SAFESEH" >&2
    return 1
  fi
  cp "build/win$arch/kelvra.dll" "$out/"
  (cd "$out" && wine ./msvc_host.exe)
  echo "msvc_host ($target, lld-link, kelvra.lib): all checks passed"
}

# guide_c_check 32|64: the host guide's C example, which binds all ten
# functions with GetProcAddress, built for that bitness and run beside its DLL.
guide_c_check() {
  local arch=$1 triplet out=$work/guide$1
  triplet=triplet_$arch
  mkdir -p "$out"
  "${!triplet}-gcc" -O2 -Wall -Wextra -Werror docs/hosts/load_kelvra.c -o "$out/load_kelvra.exe"
  cp "build/win$arch/kelvra.dll" "$out/"
  (cd "$out" && wine ./load_kelvra.exe)
}

for arch in "${arches[@]}"; do
  echo "--- $arch-bit kelvra.dll: tests under Wine"
  ctest --test-dir "build/win$arch-tests" --output-on-failure -E load_cycles
  echo "--- $arch-bit kelvra.dll: load and free"
  wine "build/win$arch-tests/bin/load_cycles.exe" 10000
  echo "--- $arch-bit kelvra.dll: a host of the Microsoft toolchain"
  msvc_link_check "$arch"
  echo "--- $arch-bit kelvra.dll: the host guide's C binding"
  guide_c_check "$arch"
done

echo "--- synthesis and WAV files: Linux build against both DLLs"
compare=$work/compare
mkdir -p "$compare"
(cd "$compare" && "$helpers/synth_dump" linux.bin linux)
for arch in "${arches[@]}"; do
  (cd "$compare" && wine "$root/build/win$arch-tests/bin/synth_dump.exe" "win$arch.bin" "win$arch")
  "$helpers/synth_compare" "$compare/linux.bin" "$compare/win$arch.bin"
  for wav in mono stereo odd empty; do
    cmp "$compare/linux-$wav.wav" "$compare/win$arch-$wav.wav"
  done
  echo "$arch-bit DLL: WAV files identical: mono, stereo, odd, empty"
done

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
# heard_in_turn COMMAND...: runs COMMAND, which prints the tones it played as
# "tones: HZ:MIN_SECONDS ...", and checks that the sink played them in turn.
heard_in_turn() {
  local from out
  from=$(stat -c %s heard.raw)
  out=$("$@") || { echo "$out"; return 1; }
  echo "$out"
  sleep 1.5
  # shellcheck disable=SC2046
  "$helpers/tone_sequence" heard.raw 44100 "$from" "$(stat -c %s heard.raw)" $(sed -n 's/^tones: //p' <<<"$out")
}
sox -n -r 44100 -c 1 -b 16 tone440.wav synth 3 sine 440 vol 0.5
sox -n -r 44100 -c 1 -b 16 short523.wav synth 0.5 sine 523.25 vol 0.5

for arch in "${arches[@]}"; do
  check=$root/build/win$arch-tests/bin/audio_check.exe
  echo "- $arch-bit DLL: playback"
  # The first use of sound on each side of the prefix sets up its devices, which takes a while.
  wine "$check" play short523.wav 1 600 >/dev/null
  heard 440 1.5 wine "$check" play tone440.wav 1 2500
  # Looping: a half-second file sounds for the whole two seconds, then stops.
  heard 523.25 1.5 wine "$check" play short523.wav 0 2000
  heard 0 0 true
  # Array playback alternates its two temporary files.
  wine "$check" clean
  heard 660 0.8 wine "$check" playmono 660 1500 -1
  heard 880 0.8 wine "$check" playstero 880 1500 1
  heard 660 0.8 wine "$check" playmono 660 1500 0
  # Every buffer asked for is heard, in turn, at every overlap, with the
  # statuses of Linux; then, with temp.wav held by another program, through temp1.wav.
  heard_in_turn wine "$check" overlaps
  # Freed while it sounds: the sound stops with the module (0.7 s in), whatever started it.
  heard_in_turn wine "$root/build/win$arch-tests/bin/unload_check.exe" mono-loop 600 stereo-once 750 file-loop 440
done

# Capture: a steady tone into the capture sink, recorded by each DLL.
sox -n -r 44100 -c 1 -b 16 tone1000.wav synth 120 sine 1000 vol 0.5
paplay -d kelvra_capture tone1000.wav &
background_pids+=("$!")
sleep 0.5
for arch in "${arches[@]}"; do
  check=$root/build/win$arch-tests/bin/audio_check.exe
  echo "- $arch-bit DLL: capture"
  for _ in 1 2 3; do wine "$check" record 1000; done
  rm -f temp.wav
  wine "$check" recordfile "captured$arch.wav" 1000
  [ "$(stat -c %s temp.wav)" -eq 44 ]
  # Freed and loaded again: playback, recording and Recordflie work.
  heard_in_turn wine "$root/build/win$arch-tests/bin/unload_check.exe" reload 660
done

# Ten Recordflie calls in one process, and eight threads calling all ten
# functions for 12 s, both DLLs side by side, each process in a folder of its
# own. A crash or a status outside its function's set fails; a hang meets
# the time limit.
echo "- both DLLs: Recordflie ten times in a row; 8 threads calling all ten functions"
side_pids=() side_logs=()
for arch in "${arches[@]}"; do
  check=$root/build/win$arch-tests/bin/audio_check.exe
  for run in "recordfiles 10 1000" "stress 12"; do
    folder=side-$arch-${run%% *}
    mkdir -p "$folder"
    # shellcheck disable=SC2086
    (cd "$folder" && timeout 120 wine "$check" $run) >"$folder.log" 2>&1 &
    side_pids+=("$!") side_logs+=("$folder.log")
  done
done
side_failed=0
for i in "${!side_pids[@]}"; do
  wait "${side_pids[$i]}" || { side_failed=1; cat "${side_logs[$i]}"; }
  echo "${side_logs[$i]%.log}: $(tail -n 1 "${side_logs[$i]}")"
done
[ "$side_failed" -eq 0 ]

# No sound device: Wine with its audio driver switched off.
echo "- both DLLs: no sound device"
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
wineserver -w
for arch in "${arches[@]}"; do
  mkdir -p "nodevice$arch"
  (cd "nodevice$arch" && wine "$root/build/win$arch-tests/bin/audio_check.exe" nodevice)
done
echo "=== wine stage passed"
