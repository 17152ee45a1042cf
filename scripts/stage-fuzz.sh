#!/usr/bin/env bash
# Fuzzes the WAV reader with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time; fails on any crash or report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh build-essential cmake pkg-config clang libclang-rt-dev libasound2-dev libsndfile1-dev
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVRA_BUILD_FUZZ=ON -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target openwav_fuzzer make_wav_seeds

# Seeds are generated fresh (regression cases belong in make_wav_seeds too);
# what the fuzzer adds goes to a scratch corpus that is thrown away.
work="$(mktemp -d)"
# The fuzzer's input file goes to a memory file system when there is one.
inputs="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work" "$inputs"' EXIT
mkdir "$work/seeds" "$work/corpus" "$work/artifacts"
build/fuzz/fuzz/make_wav_seeds "$work/seeds"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TMPDIR="$inputs"
# A report that did not stop the run still fails the stage.
reported() { grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$1"; }
# Every seed on its own first, so a regression fails with its name.
if ! build/fuzz/fuzz/openwav_fuzzer -runs=1 "$work/seeds"/* >"$work/seeds.log" 2>&1 || reported "$work/seeds.log"; then
  tail -n 60 "$work/seeds.log"
  echo "a seed fails" >&2
  exit 1
fi
status=0
build/fuzz/fuzz/openwav_fuzzer "$work/corpus" "$work/seeds" \
  -dict=fuzz/wav.dict -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$work/fuzz.log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' "$work/fuzz.log" || true
if [ "$status" -ne 0 ] || reported "$work/fuzz.log" || ls "$work/artifacts"/* >/dev/null 2>&1; then
  tail -n 60 "$work/fuzz.log"
  for artifact in "$work/artifacts"/*; do
    [ -f "$artifact" ] && { echo "crash input:"; od -A d -t x1 "$artifact" | head -n 20; }
  done
  echo "fuzzing failed" >&2
  exit 1
fi
echo "fuzzing passed"
