#!/usr/bin/env bash
# The host guide's declarations, where this machine can run them: the C#
# file compiled with Mono's mcs, the Delphi/Free Pascal unit with fpc and the
# ctypes module with Python, each calling every function of libkelvra.so,
# which marshals as kelvra.dll does; the guide's blocks checked against those
# files and the export list; and the Windows release bundle, with its
# contents checked. (The C declarations run under Wine, in stage-wine.sh.)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev python3 \
  mono-mcs mono-runtime fp-compiler unzip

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
  for file in python/pyproject.toml python/README.md python/kelvra/*.py; do echo "kelvra-$version/$file"; done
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
echo "=== hosts stage passed"
