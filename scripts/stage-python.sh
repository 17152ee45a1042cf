#!/usr/bin/env bash
# Tests the Python package against the native build, then installs it with
# pip, offline, into scratch virtual environments and imports it from there:
# once loading the built library through KELVRA_LIBRARY, once a copy of the
# library shipped inside the package. Last, builds the wheels as the README
# says (one carrying the library, tagged for the platform, one pure),
# installs the first into a fresh virtual environment and runs the
# package's tests against it and the library it carries. A private
# PulseAudio (scripts/pulseaudio-server.sh; no other server is touched)
# serves the tests that interrupt playback and capture, and the measure of
# read()'s memory runs last.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
bash scripts/ensure-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev libasound2-dev \
  libsndfile1-dev python3 python3-numpy python3-pytest python3-setuptools python3-wheel python3-pip \
  python3-venv python3-matplotlib pulseaudio pulseaudio-utils libasound2-plugins unzip
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$(nproc)"

python=/usr/bin/python3
library="$(pwd)/build/native/libkelvra.so.0"
engine="$(pwd)/build/native/libkelvra-engine.so.0"
work="$(mktemp -d)"
source scripts/pulseaudio-server.sh
trap 'pulseaudio_server_stop "$work/server"; rm -rf "$work"' EXIT
pulseaudio_server_start "$work/server"
# The interrupt tests fail, rather than skip, without the server.
export KELVRA_TEST_PULSE_SERVER="$PULSE_SERVER" KELVRA_TEST_OUTPUT_MONITOR=kelvra_out.monitor
export KELVRA_TEST_SERVER_PIDS="$work/server/server.pids" KELVRA_TEST_REQUIRE_REAL_SOUND=1
unset PULSE_SERVER
KELVRA_LIBRARY="$library" PYTHONDONTWRITEBYTECODE=1 "$python" -m pytest -q -p no:cacheprovider -rs python/tests

# Installs a copy of the sources (pip builds in the tree it is given) into a
# fresh environment that sees Debian's numpy, without any index.
install_copy() {
  local name="$1" source="$work/$1-source"
  cp -r python "$source"
  rm -rf "$source/tests" "$source/build" "$source"/*.egg-info
  find "$source" -name __pycache__ -prune -exec rm -rf {} +
  shift
  [ $# -eq 0 ] || cp "$@" "$source/kelvra/"
  "$python" -m venv --system-site-packages "$work/$name"
  "$work/$name/bin/python" -m pip install --quiet --no-index --no-build-isolation --disable-pip-version-check "$source"
}

# Run from the scratch folder, so only the installed package can be imported.
check_installed() {
  local name="$1" expected_library="$2"
  (cd "$work" && "$work/$name/bin/python" - "$work/$name" "$expected_library" <<'PY'
import importlib.metadata
import os
import sys

import kelvra

venv, expected_library = sys.argv[1], sys.argv[2]
assert kelvra.__file__.startswith(venv + os.sep), kelvra.__file__
assert importlib.metadata.version("kelvra") == kelvra.__version__, importlib.metadata.version("kelvra")
assert kelvra.sine(8000, 4, 1000.0, 1000.0).tolist() == [0, 707, 1000, 707]
with open("/proc/self/maps") as maps:  # the library the loader really mapped, and the engine beside it
    mapped = maps.read()
assert os.path.realpath(expected_library) in mapped, kelvra.library_path()
engine = os.path.join(os.path.dirname(os.path.realpath(expected_library)), "libkelvra-engine.so.0")
assert os.path.realpath(engine) in mapped, engine
import kelvra.demo, kelvra.plot  # shipped with the package
print(f"installed kelvra {kelvra.__version__} from {os.path.dirname(kelvra.__file__)} uses {kelvra.library_path()}")
PY
  )
}

install_copy variable
KELVRA_LIBRARY="$library" check_installed variable "$library"

install_copy bundled "$library" "$engine"
site="$("$work/bundled/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')"
(unset KELVRA_LIBRARY; check_installed bundled "$site/kelvra/libkelvra.so.0")
# The library installed by cmake --install, found by the loader by its
# soname, as after ldconfig (LD_LIBRARY_PATH stands in for the loader cache).
prefix="$work/prefix"
cmake --install build/native --prefix "$prefix" >/dev/null
installed="$(find "$prefix" -name libkelvra.so.0)"
(unset KELVRA_LIBRARY; LD_LIBRARY_PATH="$(dirname "$installed")" check_installed variable "$installed")

echo "--- the wheels"
platform_wheel=$(bash scripts/build-wheel.sh "$library" "$work/wheels")
pure_wheel=$(bash scripts/build-wheel.sh "" "$work/wheels")
machine=$("$python" -c 'import sysconfig; print(sysconfig.get_platform().replace("-", "_").replace(".", "_"))')
version=$("$python" -c 'import sys; sys.path.insert(0, "python/kelvra"); import _version; print(_version.__version__)')
[ "$(basename "$platform_wheel")" = "kelvra-$version-py3-none-$machine.whl" ] || { echo "wheel: $platform_wheel" >&2; exit 1; }
[ "$(basename "$pure_wheel")" = "kelvra-$version-py3-none-any.whl" ] || { echo "wheel: $pure_wheel" >&2; exit 1; }
unzip -l "$pure_wheel" | grep -q libkelvra && { echo "the pure wheel carries a library" >&2; exit 1; }
for wheel in "$platform_wheel" "$pure_wheel"; do
  # Beside the package, which a platform wheel files under its purelib data. grep
  # reads the whole listing: unzip, cut short, would fail the pipe.
  unzip -Z1 "$wheel" | grep -E "(^|/)kelvra/py.typed$" >/dev/null || { echo "$wheel: no kelvra/py.typed for type checkers" >&2; exit 1; }
done
"$python" -m venv --system-site-packages "$work/wheel-env"
"$work/wheel-env/bin/python" -m pip install --quiet --no-index --disable-pip-version-check "$platform_wheel"
"$work/wheel-env/bin/python" -c 'import importlib.metadata as m; assert m.metadata("kelvra")["License"] == "MIT"'
# The installed package, with the library it carries (an empty KELVRA_LIBRARY
# counts as unset), and not the source tree: no ini file adds python/ to the path.
(unset KELVRA_LIBRARY; cd "$work" && check_installed wheel-env "$(find "$work/wheel-env" -name libkelvra.so.0)")
(cd "$work" && KELVRA_LIBRARY="" PYTHONDONTWRITEBYTECODE=1 "$work/wheel-env/bin/python" -m pytest -q -p no:cacheprovider \
  -c /dev/null --rootdir "$work" "$repo/python/tests")
echo "--- read()'s peak memory"
KELVRA_LIBRARY="$library" PYTHONPATH=python PYTHONDONTWRITEBYTECODE=1 "$python" python/bench/read_memory.py
echo "python stage passed"
