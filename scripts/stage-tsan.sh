#!/usr/bin/env bash
# Runs the playback, capture and platform tests under ThreadSanitizer (its own
# build: it cannot share one with AddressSanitizer). ForkWhilePlaying stays
# out: ThreadSanitizer does not support new threads in a child forked while
# other threads ran.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev \
  sox python3
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DKELVRA_SANITIZE=thread -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/tsan -j"$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build/tsan --output-on-failure -j"$(nproc)" --no-tests=error \
  -R '^([A-Za-z]+/)?(BufferPlayback|SoundOutput|BufferCapture|FileCapture|Alsa|NoDevice|PlaybackLoad|Unload|RealSound|CommandInterpreter|PrivateFiles|PlayingCorpus|PlayingCorpusFiles|Streaming|StalledDevice|LibraryThreads|WorkingFile|Exports|Clocked|SlowDevice|CaptureService)\.'
