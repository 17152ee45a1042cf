#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds a small C program
# against the installed tree twice, through find_package(kelvra) and through
# pkg-config, then runs both, and runs every C and Python example of the
# README against the installed library.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  python3 python3-numpy
if [ ! -f build/native/CMakeCache.txt ]; then
  cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build/native -j"$(nproc)" --target kelvra

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install build/native --prefix "$prefix" >/dev/null
echo "installed:"
(cd "$prefix" && find . -type f -o -type l | sort | sed 's/^/  /')

consumer=tests/install/consumer
# Only the scratch prefix may satisfy find_package, never the source or build tree.
cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >/dev/null
found="$(sed -n 's/^kelvra_DIR:PATH=//p' "$work/cmake-build/CMakeCache.txt")"
case "$found" in
  "$prefix"/*) ;;
  *) echo "find_package(kelvra) found $found, not the scratch prefix" >&2; exit 1 ;;
esac
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/kelvra_consumer" "$work/cmake.wav"

export PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name kelvra.pc)")"
cflags="$(pkg-config --cflags kelvra)"
libs="$(pkg-config --libs kelvra)"
libdir="$(pkg-config --variable=libdir kelvra)"
case "$cflags $libs" in
  *"$prefix"*) ;;
  *) echo "kelvra.pc points outside the prefix: $cflags $libs" >&2; exit 1 ;;
esac
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Werror $cflags "$consumer/main.c" $libs -Wl,-rpath,"$libdir" -o "$work/pkgconfig-consumer"
"$work/pkgconfig-consumer" "$work/pkgconfig.wav"
echo "--- the README's examples, against the installed library"
/usr/bin/python3 tests/readme/run_readme_examples.py README.md "$prefix"
echo "install stage passed"
