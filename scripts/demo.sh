#!/usr/bin/env bash
# Builds the library and runs the demo host against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo -j"$(nproc)" --target kelvra kelvra_demo
mkdir -p out/demo
build/demo/examples/kelvra_demo "$(pwd)/build/demo/libkelvra.so" out/demo
