"""Finding and loading the native library.

Order: the file named by the environment variable KELVRA_LIBRARY, which must
load if set; else a copy installed in this package's folder; else the
system's library, found the way the system finds shared libraries.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import struct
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


def candidates(environ=None, package_dir=PACKAGE_DIR):
    """Yields the places tried, in order. A set KELVRA_LIBRARY is the only one."""
    environ = os.environ if environ is None else environ
    chosen = environ.get(LIBRARY_VARIABLE)
    if chosen:
        yield chosen
        return
    bundled = os.path.join(package_dir, library_file_name())
    if os.path.isfile(bundled):
        yield bundled
    yield library_file_name()
    # Slow (it may run ldconfig or search PATH), so asked only when the rest failed.
    found = ctypes.util.find_library("kelvra")
    if found and found != library_file_name():
        yield found


def _open(name):
    # The Windows DLL uses the standard calling convention, which WinDLL
    # speaks; on 64-bit Windows there is one convention and both agree.
    if os.name == "nt":
        return ctypes.WinDLL(name)
    return ctypes.CDLL(name)


def library() -> ctypes.CDLL:
    """The raw ctypes library, loaded on first use with the ten functions declared; raises OSError if none loads."""
    global _loaded, _loaded_from
    with _lock:
        if _loaded is None:
            tried = []
            for name in candidates():
                try:
                    handle = _open(name)
                    _bindings.declare(handle)
                except (OSError, AttributeError) as error:
                    # AttributeError: a library of that name without all ten functions.
                    tried.append(f"{name}: {error}")
                    continue
                _loaded, _loaded_from = handle, name
                break
            else:
                hint = "" if os.environ.get(LIBRARY_VARIABLE) else f" (set {LIBRARY_VARIABLE} to its path)"
                if os.name == "nt":
                    hint += f"; this Python is {8 * struct.calcsize('P')}-bit and loads a DLL of the same width"
                raise OSError("cannot load the kelvra library" + hint + "; tried " + "; ".join(tried))
        return _loaded


class _DlInfo(ctypes.Structure):
    _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]


def _file_of(handle):
    """The file the system mapped for `handle`, or None where it cannot tell."""
    try:
        if os.name == "nt":
            kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
            name = ctypes.create_unicode_buffer(32768)
            kernel32.GetModuleFileNameW.argtypes = [ctypes.c_void_p, ctypes.c_wchar_p, ctypes.c_uint32]
            length = kernel32.GetModuleFileNameW(handle._handle, name, len(name))
            return name.value if length else None
        # dladdr names the file that holds a function: the one really loaded.
        dladdr = ctypes.CDLL(None).dladdr
        dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
        found = _DlInfo()
        address = ctypes.cast(handle.sinewave, ctypes.c_void_p).value
        if dladdr(address, ctypes.byref(found)) and found.dli_fname:
            return os.path.realpath(os.fsdecode(found.dli_fname))
    except (AttributeError, OSError):
        pass
    return None


def library_path() -> str:
    """The path of the library file loaded (a name asked for is resolved), loading it if needed."""
    handle = library()
    return _file_of(handle) or _loaded_from
