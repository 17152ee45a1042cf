#!/usr/bin/env bash
# Every test stage, in order: native, races with another user, sanitizers, real sound, fuzzing, the installed
# package, then the Windows DLL under Wine. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
for stage in native other-user sanitize tsan audio fuzz install wine; do
  script="scripts/stage-$stage.sh"
  [ -f "$script" ] || continue
  echo "=== stage: $stage"
  bash "$script"
done
echo "=== all stages passed"
