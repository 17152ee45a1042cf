#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds a small C program
# against the installed tree twice, through find_package(kelvra) and through
# pkg-config, then runs both, runs every C and Python example of the README
# against the installed library, with and without a sound device, and
# uninstalls it by the install manifest as the README says. Then builds the
# Debian package, installs it with apt-get, compiles and runs the README's
# tone.c against it as its first line says, and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  python3 python3-numpy dpkg-dev file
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

# The library loads its engine from its own folder at run time: a host links
# the library alone, and the library names no engine for the loader.
front="$(find "$prefix" -name libkelvra.so.0)"
[ -f "$(dirname "$front")/libkelvra-engine.so.0" ] || { echo "no engine installed beside $front" >&2; exit 1; }
if readelf -d "$front" | grep 'NEEDED.*kelvra-engine' >/dev/null; then
  echo "$front needs the engine at link time" >&2; exit 1
fi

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
cc -std=c99 -Wall -Wextra -Werror -DEXPECTED_VERSION="\"$(pkg-config --modversion kelvra)\"" $cflags "$consumer/main.c" \
  $libs -Wl,-rpath,"$libdir" -o "$work/pkgconfig-consumer"
"$work/pkgconfig-consumer" "$work/pkgconfig.wav"
echo "--- the README's examples, against the installed library"
/usr/bin/python3 tests/readme/run_readme_examples.py README.md "$prefix"
/usr/bin/python3 tests/readme/run_readme_examples.py python/README.md "$prefix"

echo "--- uninstalling by the manifest"
xargs rm -f <build/native/install_manifest.txt
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || { echo "left after uninstalling:" "$left" >&2; exit 1; }

echo "--- the Debian package"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if dpkg-query -W -f='${Status}' kelvra 2>/dev/null | grep -q "install ok installed"; then
  # Never replace or remove a kelvra package the machine's owner installed.
  echo "a kelvra package is installed already: the package test is left out" >&2
  exit 1
fi
version=$(sed -n 's/^project(kelvra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$(pwd)/build/native/kelvra_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd build/native && cpack -G DEB >/dev/null)
dpkg-deb -c "$deb" | awk '{print "  " $6}'
dpkg-deb -c "$deb" | grep '/libkelvra-engine\.so\.0' >/dev/null || { echo "the package lacks the engine" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libasound2*libsndfile1*) ;;
  *) echo "the package's dependencies lack libasound2 or libsndfile1: $depends" >&2; exit 1 ;;
esac
trap '$sudo apt-get remove -y -q kelvra >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "$deb" >/dev/null
# The README's tone.c, built as its first line says: the installed package
# needs no PKG_CONFIG_PATH, LD_LIBRARY_PATH nor ldconfig.
mkdir "$work/deb-user"
/usr/bin/python3 - README.md "$work/deb-user/tone.c" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
block = next(b for b in re.findall(r"^```c\n(.*?)^```", text, re.M | re.S) if b.startswith("/* tone.c:"))
open(sys.argv[2], "w").write(block)
PY
build_line=$(sed -n '1s|^/\* tone.c: \(.*\) \*/$|\1|p' "$work/deb-user/tone.c")
[ -n "$build_line" ]
printf 'pcm.!default { type null }\n' >"$work/deb-user/.asoundrc"
(cd "$work/deb-user" && env -u PKG_CONFIG_PATH -u LD_LIBRARY_PATH HOME="$work/deb-user" bash -c "$build_line && ./tone")
# A shared library's users link it alone: its own dependencies are no -dev package of theirs.
if [ -n "$(pkg-config --print-requires-private kelvra)" ]; then
  echo "kelvra.pc requires other packages' .pc files: $(pkg-config --print-requires-private kelvra)" >&2; exit 1
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -q kelvra >/dev/null
if pkg-config --exists kelvra || [ -e /usr/lib/libkelvra.so.0 ] || [ -e /usr/lib/libkelvra-engine.so.0 ] ||
  [ -e /usr/include/kelvra.h ]; then
  echo "apt-get remove kelvra left files behind" >&2; exit 1
fi
echo "install stage passed"
