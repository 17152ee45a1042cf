#!/usr/bin/env bash
# Builds the 32- and the 64-bit kelvra.dll and bundles them for Windows hosts:
#   kelvra-VERSION/x86/ and x64/   kelvra.dll, kelvra.lib (Microsoft linkers),
#                                  libkelvra.dll.a (MinGW), kelvra.def
#   kelvra-VERSION/include/kelvra.h
#   kelvra-VERSION/docs/hosts.md and docs/hosts/ (the host guide), docs/signals.png
#   kelvra-VERSION/python/ (the Python package, without its tests)
#   kelvra-VERSION/README.md, CHANGELOG.md, LICENSE
# scripts/package-windows.sh [OUTPUT.zip]   (default build/kelvra-VERSION-windows.zip)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/ensure-packages.sh cmake g++-mingw-w64-i686 g++-mingw-w64-x86-64 llvm zip

version=$(sed -n 's/^project(kelvra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ]
output=${1:-build/kelvra-$version-windows.zip}
case $output in /*) ;; *) output=$root/$output ;; esac

stage=$root/build/package-windows
bundle=$stage/kelvra-$version
rm -rf "$stage"
mkdir -p "$bundle/include" "$bundle/docs"

# package_arch ARCH_FOLDER TOOLCHAIN BUILD_FOLDER HOST_DEF
package_arch() {
  local folder=$1 toolchain=$2 build=$3 def=$4
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target kelvra >/dev/null
  mkdir -p "$bundle/$folder"
  cp "$build/kelvra.dll" "$build/kelvra.lib" "$build/libkelvra.dll.a" "$bundle/$folder/"
  cp "$build/$def" "$bundle/$folder/kelvra.def"
}
# The 32-bit .def carries the stdcall argument sizes the import libraries map.
package_arch x86 toolchain-i686-w64-mingw32.cmake build/win32 kelvra-stdcall.def
package_arch x64 toolchain-x86_64-w64-mingw32.cmake build/win64 kelvra.def

cp include/kelvra.h "$bundle/include/"
cp -r docs/hosts.md docs/hosts docs/signals.png "$bundle/docs/"
cp README.md CHANGELOG.md LICENSE "$bundle/"
# The Python package as its sources hold it; it loads the DLL of the
# interpreter's bitness from its own folder, KELVRA_LIBRARY or the search path.
mkdir -p "$bundle/python/kelvra"
cp python/pyproject.toml python/README.md "$bundle/python/"
cp python/kelvra/*.py python/kelvra/py.typed "$bundle/python/kelvra/"

mkdir -p "$(dirname "$output")"
rm -f "$output"
(cd "$stage" && zip -q -r -X "$output" "kelvra-$version")
echo "$output"
