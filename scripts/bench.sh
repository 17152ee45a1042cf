#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; extra arguments go to the
# benchmark program (e.g. --benchmark_filter=openwav). Then the signals at
# every instruction-set level beside their floors, and the library beside
# numpy's form of the same chain. Not a test stage.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libasound2-dev libbenchmark-dev libsndfile1-dev python3-numpy
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_BENCH=ON \
  -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target kelvra_bench kelvra_signal_levels kelvra
# Repetitions in random order, so the I/O rows do not inherit each other's
# page-cache and allocator state; the ratios use the medians.
build/bench/bench/kelvra_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 "$@"
echo
build/bench/bench/kelvra_signal_levels
echo
/usr/bin/python3 bench/numpy_chain.py build/bench/libkelvra.so
