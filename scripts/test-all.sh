#!/usr/bin/env bash
# Every test stage, in order: native, sanitizers, real sound (PulseAudio, PipeWire), races with
# another user, fuzzing, the installed package, the Python package, the Windows DLLs under Wine,
# then the host declarations and the Windows bundle. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
for stage in native sanitize tsan audio pipewire other-user fuzz install python wine hosts; do
  script="scripts/stage-$stage.sh"
  [ -f "$script" ] || continue
  echo "=== stage: $stage"
  bash "$script"
done
echo "=== all stages passed"
