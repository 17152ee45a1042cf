#!/usr/bin/env bash
# The long run of the accuracy table of the library's sine, power of ten and
# logarithm (alone and in every level's lanes) against MPFR, built for this machine: the native stage runs
# the table with its default counts; this runs it with every count times
# the scale (default 20). Not a test stage.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  libmpfr-dev
scale=${1:-20}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
out=build/math-accuracy
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$out" --target math_accuracy_test -j"$jobs" >/dev/null
KELVRA_ACCURACY_SCALE=$scale "$out/tests/math/math_accuracy_test" | grep -E "arguments|PASSED|FAILED|Failure|gave"
