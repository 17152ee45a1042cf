#!/usr/bin/env bash
# Builds the library, its tests and the demo natively and runs the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  sox python3 libmpfr-dev
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$(nproc)"
ctest --test-dir build/native --output-on-failure -j"$(nproc)"
# Each test program once more as a single process: a test that relies on what
# a fresh process gives it, or leaves behind what a later one trips over,
# fails here though it passes one test to a process under ctest.
find build/native/tests -type f -executable -name '*_test' -print0 |
  xargs -0 -P"$(nproc)" -I{} sh -c '"$1" >"$1.whole.log" 2>&1 || { cat "$1.whole.log"; echo "$1 fails when run whole" >&2; exit 1; }' sh {}
