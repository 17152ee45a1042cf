#!/usr/bin/env bash
# Builds the library and runs the demo host against it, then, where Python is
# present, the Python package's demo, which also draws the seven signal kinds
# (out/demo/python/kinds.png, copied to docs/signals.png for the README).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev libsndfile1-dev
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo -j"$(nproc)" --target kelvra kelvra_demo
# In a folder of its own: file capture leaves its working "temp.wav" in the current directory.
mkdir -p out/demo
root=$(pwd)
(cd out/demo && "$root/build/demo/examples/kelvra_demo" "$root/build/demo/libkelvra.so" .)

python=/usr/bin/python3
if [ -x "$python" ]; then
  bash scripts/ensure-packages.sh python3-numpy python3-matplotlib
  echo "--- the Python package"
  (cd out/demo && KELVRA_LIBRARY="$root/build/demo/libkelvra.so.0" PYTHONPATH="$root/python" \
    PYTHONDONTWRITEBYTECODE=1 "$python" -m kelvra.demo python)
  cp out/demo/python/kinds.png docs/signals.png
  echo "docs/signals.png: redrawn"
fi
