#!/usr/bin/env bash
# Builds the library and runs the demo host against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo -j"$(nproc)" --target kelvra kelvra_demo
# In a folder of its own: file capture leaves its working "temp.wav" in the current directory.
mkdir -p out/demo
root=$(pwd)
cd out/demo
"$root/build/demo/examples/kelvra_demo" "$root/build/demo/libkelvra.so" .
