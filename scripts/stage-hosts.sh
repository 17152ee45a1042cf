#!/usr/bin/env bash
# The host guide's declarations, where this machine can run them: the C#
# file compiled with Mono's mcs, the Delphi/Free Pascal unit with fpc and the
# ctypes module with Python, each calling every function of libkelvra.so,
# which marshals as kelvra.dll does; the guide's blocks checked against those
# files and the export list; and the Windows release bundle, with its
# contents checked. The guide's example programs, built and run as their
# comments say: Tone.cs, tone.pas and tone_ctypes.py on Linux with a sound
# device (ALSA's null device) and without one, tone.c (MinGW) and
# tone_msvc.c (clang, lld-link, no C runtime) against the bundle under Wine.
# (The C declarations run under Wine, in stage-wine.sh.)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev python3 \
  mono-mcs mono-runtime fp-compiler unzip g++-mingw-w64-i686 g++-mingw-w64-x86-64 clang lld llvm wine wine32:i386 \
  wine64

echo "--- native build"
cmake -S . -B build/hosts-linux -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/hosts-linux --target kelvra -j"$(nproc)"
lib=$root/build/hosts-linux

work=$(mktemp -d /tmp/kelvra-hosts-stage.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "--- the guide's blocks"
/usr/bin/python3 tests/hosts/check_guide.py "$root"

echo "--- C# (Mono)"
mcs -warnaserror -out:"$work/KelvraHostCheck.exe" docs/hosts/Kelvra.cs tests/hosts/KelvraHostCheck.cs
LD_LIBRARY_PATH=$lib mono "$work/KelvraHostCheck.exe" "$work"

echo "--- Delphi / Free Pascal (fpc)"
mkdir -p "$work/pascal"
fpc -vw -Sew -Fudocs/hosts -Fl"$lib" -FU"$work/pascal" -FE"$work/pascal" tests/hosts/kelvra_host_check.pas >/dev/null
LD_LIBRARY_PATH=$lib "$work/pascal/kelvra_host_check" "$work"

echo "--- Python (ctypes)"
/usr/bin/python3 tests/hosts/kelvra_ctypes_check.py "$lib/libkelvra.so" "$work"

echo "--- Windows release bundle"
bundle=$(bash scripts/package-windows.sh "$work/kelvra-windows.zip" | tail -1)
version=$(sed -n 's/^project(kelvra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
expected=$work/expected.txt actual=$work/actual.txt
{
  for arch in x86 x64; do
    for file in kelvra.dll kelvra.lib libkelvra.dll.a kelvra.def; do echo "kelvra-$version/$arch/$file"; done
  done
  echo "kelvra-$version/include/kelvra.h"
  echo "kelvra-$version/docs/hosts.md"
  echo "kelvra-$version/docs/signals.png"
  for file in docs/hosts/*; do echo "kelvra-$version/$file"; done
  for file in python/pyproject.toml python/README.md python/kelvra/*.py python/kelvra/py.typed; do echo "kelvra-$version/$file"; done
  echo "kelvra-$version/README.md"
  echo "kelvra-$version/CHANGELOG.md"
  echo "kelvra-$version/LICENSE"
} | sort >"$expected"
unzip -Z1 "$bundle" | grep -v '/$' | sort >"$actual"
diff -u "$expected" "$actual"
# Each folder holds the DLL of its name's machine.
unzip -q "$bundle" -d "$work/unpacked"
objdump -f "$work/unpacked/kelvra-$version/x86/kelvra.dll" | grep -q 'file format pei-i386'
objdump -f "$work/unpacked/kelvra-$version/x64/kelvra.dll" | grep -q 'file format pei-x86-64'
unzip -Z1 "$bundle" | sed 's/^/  /'

# run_example DEVICE FOLDER COMMAND...: runs a guide program in FOLDER whose
# ALSA default device is the null device ("sound") or a missing card ("none").
run_example() {
  local device=$1 folder=$2
  shift 2
  if [ "$device" = sound ]; then
    printf 'pcm.!default { type null }\n' >"$folder/.asoundrc"
  else
    printf 'pcm.!default { type hw card 99 device 0 }\n' >"$folder/.asoundrc"
  fi
  rm -f "$folder/tone.wav"
  local start
  start=$(date +%s%N)
  (cd "$folder" && HOME="$folder" LD_LIBRARY_PATH=$lib "$@")
  [ -s "$folder/tone.wav" ] || { echo "$* wrote no tone.wav" >&2; return 1; }
  # A program that played its second of sound waited for it (0 s if it did not).
  if [ "$device" = sound ] && [ $((($(date +%s%N) - start) / 1000000)) -lt 1000 ]; then
    echo "$* returned before its sound had played" >&2
    return 1
  fi
}

echo "--- the guide's programs on Linux"
programs=$work/programs
mkdir -p "$programs/pascal"
cp docs/hosts/Tone.cs docs/hosts/Kelvra.cs docs/hosts/tone.pas docs/hosts/tone_ctypes.py docs/hosts/kelvra_ctypes.py \
  "$programs/"
(cd "$programs" && mcs -warnaserror Tone.cs Kelvra.cs)
fpc -vw -Sew -Fudocs/hosts -Fl"$lib" -FU"$programs/pascal" -FE"$programs" "$programs/tone.pas" >/dev/null
for device in sound none; do
  echo "  with device: $device"
  run_example $device "$programs" mono Tone.exe
  run_example $device "$programs" ./tone
  run_example $device "$programs" /usr/bin/python3 tone_ctypes.py
done

echo "--- the guide's programs under Wine, built against the bundle"
windows=$work/windows
unpacked=$work/unpacked/kelvra-$version
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
for arch in x86 x64; do
  out=$windows/$arch
  mkdir -p "$out"
  cp docs/hosts/tone.c docs/hosts/tone_msvc.c docs/hosts/kernel32.def "$unpacked/$arch/kelvra.dll" "$out/"
  cp -r "$unpacked/include" "$unpacked/$arch" "$out/"
  if [ $arch = x86 ]; then
    gcc=i686-w64-mingw32-gcc machine=i386 target=i686-pc-windows-msvc
  else
    gcc=x86_64-w64-mingw32-gcc machine=i386:x86-64 target=x86_64-pc-windows-msvc
    sed -i -E 's/@[0-9]+$//' "$out/kernel32.def"
  fi
  (
    cd "$out"
    $gcc -Wall -Wextra -Werror tone.c -Iinclude -L$arch -lkelvra -o tone.exe
    llvm-dlltool -m $machine -k -d kernel32.def -l kernel32.lib
    clang --target=$target -ffreestanding -fno-stack-protector -O2 -Wall -Werror -Iinclude \
      -c tone_msvc.c -o tone_msvc.obj
    lld-link /nologo /entry:host_main /subsystem:console /nodefaultlib tone_msvc.obj $arch/kelvra.lib kernel32.lib
    wine ./tone.exe 2>/dev/null
    [ -s tone.wav ] && rm tone.wav
    wine ./tone_msvc.exe 2>/dev/null
    [ -s tone.wav ]
  )
  echo "  $arch: tone.exe and tone_msvc.exe ran"
done
wineserver -k || true
echo "=== hosts stage passed"
