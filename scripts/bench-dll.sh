#!/usr/bin/env bash
# Times sinewave and every kind of data on 10 M samples in libkelvra.so and
# in both kelvra.dll under Wine, in one run, and prints each DLL's speed as a
# fraction of the Linux library's (Linux time over DLL time; the target is
# 0.8 or more). Extra argument: rounds per pass (default 5). Not a test stage.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev libsndfile1-dev \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
rounds=${1:-5}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
out=$root/build/bench-dll
mkdir -p "$out"
src=bench/signal_timing

cmake -S . -B "$out/linux" -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$out/linux" --target kelvra -j"$jobs" >/dev/null
cc -O2 -Wall -Iinclude "$src/signal_timing.c" "$src/wall_clock_posix.c" -L"$out/linux" -lkelvra \
  -Wl,-rpath,"$out/linux" -o "$out/signal_timing"
for arch in 32 64; do
  if [ "$arch" = 32 ]; then triplet=i686-w64-mingw32; else triplet=x86_64-w64-mingw32; fi
  cmake -S . -B "$out/win$arch" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$triplet.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$out/win$arch" -j"$jobs" >/dev/null
  mkdir -p "$out/run$arch"
  cp "$out/win$arch/kelvra.dll" "$out/run$arch/"
  "$triplet-gcc" -O2 -Wall -Iinclude "$src/signal_timing.c" "$src/wall_clock_windows.c" \
    "$out/win$arch/libkelvra.dll.a" -o "$out/run$arch/signal_timing.exe"
done

work=$(mktemp -d /tmp/kelvra-bench-dll.XXXXXX)
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wineserver -w

# Three passes, the programs taking turns, so that all three see the machine
# in the same states; each keeps its best time per signal.
for pass in 1 2 3; do
  "$out/signal_timing" "$rounds" >"$work/linux.$pass"
  for arch in 32 64; do
    (cd "$out/run$arch" && wine ./signal_timing.exe "$rounds") | tr -d '\r' >"$work/win$arch.$pass"
  done
done
best() { cat "$work/$1".* | awk '{ if (!($1 in t) || $2 < t[$1]) t[$1] = $2 } END { for (n in t) print n, t[n] }'; }
best linux >"$work/linux"
best win32 >"$work/win32"
best win64 >"$work/win64"
echo "10 M samples, best of $((3 * rounds)); speed = Linux time / DLL time (target >= 0.80)"
printf '%-14s %9s %9s %9s %8s %8s\n' signal "linux ms" "win32 ms" "win64 ms" "32-bit" "64-bit"
while read -r name _; do
  l=$(awk -v n="$name" '$1 == n { print $2 }' "$work/linux")
  a=$(awk -v n="$name" '$1 == n { print $2 }' "$work/win32")
  b=$(awk -v n="$name" '$1 == n { print $2 }' "$work/win64")
  awk -v n="$name" -v l="$l" -v a="$a" -v b="$b" 'BEGIN {
    printf "%-14s %9.1f %9.1f %9.1f %7.2f%s %7.2f%s\n", n, l * 1e3, a * 1e3, b * 1e3,
      l / a, (l / a < 0.8 ? "!" : " "), l / b, (l / b < 0.8 ? "!" : " ") }'
done <"$work/linux.1"
