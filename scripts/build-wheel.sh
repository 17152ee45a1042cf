#!/usr/bin/env bash
# Builds the Python package's wheel offline, without any package index:
#   scripts/build-wheel.sh [LIBRARY] [OUTDIR]
# With LIBRARY (a built libkelvra.so.0) the wheel carries it, and the engine
# beside it (libkelvra-engine.so.0), and is tagged for this platform (kelvra-VERSION-py3-none-linux_x86_64.whl); with an
# empty or no LIBRARY it is pure (py3-none-any) and loads the system's
# library. OUTDIR defaults to build/wheel. Prints the wheel's path.
set -euo pipefail
cd "$(dirname "$0")/.."
library=${1:-}
output=${2:-build/wheel}
bash scripts/ensure-packages.sh python3 python3-pip python3-setuptools python3-wheel >&2
mkdir -p "$output"
output=$(cd "$output" && pwd)

# pip builds in the tree it is given: a clean copy, with the license beside
# pyproject.toml so that the wheel carries it.
source=$(mktemp -d)
trap 'rm -rf "$source"' EXIT
cp -r python/kelvra python/pyproject.toml python/setup.py python/README.md "$source/"
cp LICENSE "$source/"
find "$source" -name __pycache__ -prune -exec rm -rf {} +
rm -f "$source"/kelvra/libkelvra*.so* "$source"/kelvra/kelvra.dll
if [ -n "$library" ]; then
  cp "$library" "$source/kelvra/libkelvra.so.0"
  # The library loads the engine from its own folder.
  cp "$(dirname "$library")/libkelvra-engine.so.0" "$source/kelvra/libkelvra-engine.so.0"
  # The debug sections are the bulk of a development build; users need none.
  strip --strip-debug "$source/kelvra/libkelvra.so.0" "$source/kelvra/libkelvra-engine.so.0"
fi

before=$(ls "$output")
/usr/bin/python3 -m pip wheel --quiet --no-index --no-build-isolation --no-deps --disable-pip-version-check \
  -w "$output" "$source" >&2
wheel=$(comm -13 <(echo "$before" | sort) <(ls "$output" | sort) | grep '\.whl$' || true)
[ -n "$wheel" ] || wheel=$(ls -t "$output"/kelvra-*.whl | head -1 | xargs basename)
echo "$output/$wheel"
