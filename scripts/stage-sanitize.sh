#!/usr/bin/env bash
# Runs the whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  sox python3
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKELVRA_SANITIZE=address,undefined -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/asan -j"$(nproc)"
# ForkAnywhere stays out: this AddressSanitizer does not hold its allocator's
# lock across fork, so a child forked while another thread allocates can
# hang in its first malloc, whatever the library does.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/asan --output-on-failure -j"$(nproc)" \
  -E '^Cases/ForkAnywhere\.'

