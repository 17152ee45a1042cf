"""The ten functions' argument and result types, as the C header declares them."""
import ctypes

import numpy as np

_int = ctypes.c_int32
_int_out = ctypes.POINTER(ctypes.c_int32)
_path = ctypes.c_char_p
_floats = ctypes.POINTER(ctypes.c_float)
_samples_in = np.ctypeslib.ndpointer(np.int16, ndim=1, flags="C_CONTIGUOUS")
_samples_out = np.ctypeslib.ndpointer(np.int16, ndim=1, flags="C_CONTIGUOUS,WRITEABLE")

SIGNATURES = {
    "openwav": (_int, [_path, _int_out, _int_out, _int_out, _int, _samples_out, _samples_out]),
    "savewav16": (_int, [_path, _int, _int, _int, _samples_in, _samples_in]),
    "stopplay": (_int, []),
    "Playfile": (_int, [_path, _int]),
    "playmono": (_int, [_int, _int, _int, _samples_in]),
    "playstero": (_int, [_int, _int, _int, _samples_in, _samples_in]),
    "recording": (_int, [_int, _int, _samples_out]),
    "sinewave": (None, [_int, _int, _samples_out, ctypes.c_double, ctypes.c_double, ctypes.c_double]),
    "data": (None, [_int, _int, _int, _int, _floats, _samples_out]),
    "Recordflie": (_int, [_path, _int, _int]),
}


def declare(handle):
    """Declares every function on a freshly loaded library."""
    for name, (restype, argtypes) in SIGNATURES.items():
        function = getattr(handle, name)
        function.restype = restype
        function.argtypes = argtypes
