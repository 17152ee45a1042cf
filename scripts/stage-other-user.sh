#!/usr/bin/env bash
# Runs the tests that race the library against a second user (labelled
# otheruser): makes a throwaway account, runs them as root beside it, and
# removes the account again. Needs root; a skipped test fails this stage.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "stage-other-user: must run as root (it makes a throwaway account)" >&2
  exit 1
fi
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev libsndfile1-dev passwd
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$(nproc)"

account="kelvra-race-$$"
log=$(mktemp)
clean_up() {
  userdel "$account" 2>/dev/null || true
  rm -f "$log"
}
trap clean_up EXIT
useradd --system --no-create-home --shell /usr/sbin/nologin "$account"

export KELVRA_TEST_OTHER_USER="$account"
export KELVRA_TEST_REQUIRE_OTHER_USER=1
status=0
ctest --test-dir build/native --output-on-failure -L otheruser --no-tests=error -V >"$log" 2>&1 || status=$?
grep -E "swaps during" "$log" | sed 's/^[0-9]*: //' || true
[ "$status" -eq 0 ] || cat "$log"
tail -n 3 "$log"
exit "$status"
