"""Finding and loading the native library.

Order: the file named by the environment variable KELVRA_LIBRARY, which must
load if set; else a copy installed in this package's folder; else the
system's library, found the way the system finds shared libraries.
"""
import ctypes
import ctypes.util
import os
import threading

from . import _bindings

LIBRARY_VARIABLE = "KELVRA_LIBRARY"
PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

_lock = threading.Lock()
_loaded = None
_loaded_from = None


def library_file_name():
    """The library's file name on this system."""
    return "kelvra.dll" if os.name == "nt" else "libkelvra.so.0"


def _system_names():
    names = [library_file_name()]
    found = ctypes.util.find_library("kelvra")
    if found and found not in names:
        names.append(found)
    return names


def candidates(environ=None, package_dir=PACKAGE_DIR):
    """The places tried, in order. A set KELVRA_LIBRARY is the only one."""
    environ = os.environ if environ is None else environ
    chosen = environ.get(LIBRARY_VARIABLE)
    if chosen:
        return [chosen]
    bundled = os.path.join(package_dir, library_file_name())
    return ([bundled] if os.path.isfile(bundled) else []) + _system_names()


def _open(name):
    # The Windows DLL uses the standard calling convention, which WinDLL
    # speaks; on 64-bit Windows there is one convention and both agree.
    if os.name == "nt":
        return ctypes.WinDLL(name)
    return ctypes.CDLL(name)


def library():
    """The loaded library, loading it on first use; raises OSError if none loads."""
    global _loaded, _loaded_from
    with _lock:
        if _loaded is None:
            tried = []
            for name in candidates():
                try:
                    handle = _open(name)
                except OSError as error:
                    tried.append(f"{name}: {error}")
                    continue
                _bindings.declare(handle)
                _loaded, _loaded_from = handle, name
                break
            else:
                hint = "" if os.environ.get(LIBRARY_VARIABLE) else f" (set {LIBRARY_VARIABLE} to its path)"
                raise OSError("cannot load the kelvra library" + hint + "; tried " + "; ".join(tried))
        return _loaded


def library_path():
    """The name or path the library was loaded from, loading it if needed."""
    library()
    return _loaded_from
