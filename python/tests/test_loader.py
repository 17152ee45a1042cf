import ctypes
import os
import pathlib
import re
import shutil
import subprocess
import sys

import numpy as np
import pytest

import kelvra
from kelvra import _bindings, _loader
from conftest import BUILT_ENGINE, BUILT_LIBRARY, PACKAGE_SOURCE, REPO

# Prints which kelvra library files the process has mapped after one call:
# the library and the engine it loaded from its own folder.
WHICH_LIBRARY = """
import kelvra
kelvra.sine(8000, 4, 1000.0, 1000.0)
mapped = {line.split()[-1] for line in open("/proc/self/maps") if "kelvra" in line.split()[-1]}
print(" ".join(sorted(path for path in mapped if ".so" in path)))
"""


def run_python(code, package_parent, environ):
    env = {key: value for key, value in os.environ.items() if key not in ("KELVRA_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(environ, PYTHONPATH=str(package_parent))
    return subprocess.run([sys.executable, "-c", code], env=env, cwd=package_parent,
                          capture_output=True, text=True, timeout=60)


@pytest.fixture
def package_copy(tmp_path):
    """The package's sources alone in a folder, with no library beside them."""
    shutil.copytree(PACKAGE_SOURCE, tmp_path / "kelvra", ignore=shutil.ignore_patterns("__pycache__", "*.so*"))
    return tmp_path


def test_candidates_in_order(tmp_path):
    bundled = tmp_path / _loader.library_file_name()
    assert list(_loader.candidates({"KELVRA_LIBRARY": "/chosen/lib.so"}, str(tmp_path))) == ["/chosen/lib.so"]
    assert list(_loader.candidates({}, str(tmp_path)))[0] == _loader.library_file_name()
    bundled.write_bytes(b"")
    assert list(_loader.candidates({}, str(tmp_path)))[:2] == [str(bundled), _loader.library_file_name()]
    assert list(_loader.candidates({"KELVRA_LIBRARY": "/chosen/lib.so"}, str(tmp_path))) == ["/chosen/lib.so"]


def copy_library(folder):
    """The built library and its engine copied into `folder`; the library's new path."""
    folder.mkdir(exist_ok=True)
    shutil.copy(BUILT_ENGINE, folder / BUILT_ENGINE.name)
    return pathlib.Path(shutil.copy(BUILT_LIBRARY, folder / BUILT_LIBRARY.name))


def with_engine(library):
    return sorted([str(library), str(library.parent / BUILT_ENGINE.name)])


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/maps")
def test_the_variable_wins_over_a_bundled_copy(package_copy):
    bundled = copy_library(package_copy / "kelvra")
    chosen = copy_library(package_copy / "chosen")
    assert run_python(WHICH_LIBRARY, package_copy, {"KELVRA_LIBRARY": str(chosen)}).stdout.split() == with_engine(chosen)
    assert run_python(WHICH_LIBRARY, package_copy, {}).stdout.split() == with_engine(bundled)


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/maps")
def test_the_system_library_comes_last(package_copy):
    found = run_python(WHICH_LIBRARY, package_copy, {"LD_LIBRARY_PATH": str(BUILT_LIBRARY.parent)})
    assert found.stdout.split() == sorted([str(BUILT_LIBRARY.resolve()), str(BUILT_ENGINE.resolve())])


@pytest.mark.parametrize("chosen", ["/no/such/libkelvra.so.0", "libasound.so.2"])  # absent; not kelvra
def test_a_variable_that_names_no_kelvra_library_is_final(package_copy, chosen):
    code = "import kelvra\ntry:\n    kelvra.sine(8000, 4, 1.0, 1.0)\nexcept OSError as e:\n    print(e)\n"
    result = run_python(code, package_copy, {"KELVRA_LIBRARY": chosen, "LD_LIBRARY_PATH": str(BUILT_LIBRARY.parent)})
    assert result.returncode == 0, result.stderr
    assert "cannot load the kelvra library" in result.stdout
    assert chosen in result.stdout


def _argument_kind(declaration):
    """What a C parameter declaration of the header passes: the type without its name."""
    words = declaration.replace("*", " * ").split()[:-1]
    return " ".join(word for word in words if word != "const")


def test_bindings_match_the_header():
    header = (REPO / "include" / "kelvra.h").read_text()
    declared = {name: (result, [p for p in params.split(",") if p.strip() not in ("", "void")])
                for result, name, params in re.findall(r"KELVRA_API (\w+) KELVRA_CALL (\w+)\(([^)]*)\)", header)}
    assert sorted(declared) == sorted(_bindings.SIGNATURES)
    expected_kind = {
        "int32_t": lambda t: t is ctypes.c_int32,
        "int32_t *": lambda t: t is ctypes.POINTER(ctypes.c_int32),
        "char *": lambda t: t is ctypes.c_char_p,
        "double": lambda t: t is ctypes.c_double,
        "float *": lambda t: t is ctypes.POINTER(ctypes.c_float),
        "int16_t *": lambda t: getattr(t, "_dtype_", None) == np.int16,
    }
    lib = kelvra.library()
    for name, (result, params) in declared.items():
        function = getattr(lib, name)
        assert len(function.argtypes) == len(params), name
        for param, argtype in zip(params, function.argtypes):
            assert expected_kind[_argument_kind(param)](argtype), (name, param)
        assert function.restype is (None if result == "void" else ctypes.c_int32), name


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/maps")
def test_library_path_names_the_file_loaded(package_copy):
    # Asked for by its soname, the library is reported as the file mapped.
    code = WHICH_LIBRARY + "print(kelvra.library_path())\n"
    *mapped, reported = run_python(code, package_copy, {"LD_LIBRARY_PATH": str(BUILT_LIBRARY.parent)}).stdout.split()
    assert mapped == sorted([str(BUILT_LIBRARY.resolve()), str(BUILT_ENGINE.resolve())])
    assert reported == str(BUILT_LIBRARY.resolve())


def test_plot_comes_with_the_package():
    code = "import kelvra\nprint(kelvra.plot.draw_kinds.__name__)\n"
    assert run_python(code, PACKAGE_SOURCE.parent, {}).stdout.split() == ["draw_kinds"]


def test_version():
    assert re.fullmatch(r"\d+\.\d+\.\d+", kelvra.__version__)
    assert f'VERSION {kelvra.__version__} ' in (REPO / "CMakeLists.txt").read_text()
    header = (REPO / "include" / "kelvra.h").read_text()
    parts = [re.search(rf"#define KELVRA_VERSION_{part} (\d+)\n", header).group(1)
             for part in ("MAJOR", "MINOR", "PATCH")]
    assert ".".join(parts) == kelvra.__version__
    assert f'#define KELVRA_VERSION_STRING "{kelvra.__version__}"\n' in header
