"""kelvra's ten functions for Python's ctypes.

load(path) binds the library at `path`: kelvra.dll of the interpreter's
bitness on Windows, libkelvra.so on Linux. 32-bit Windows needs WinDLL for
the standard calling convention; 64-bit Windows and Linux have only one
convention, which CDLL uses (WinDLL would do as well on 64-bit Windows).
Sample buffers are ctypes arrays of c_int16; paths are bytes in the ANSI
code page.
"""
import ctypes
import sys
from ctypes import POINTER, c_char_p, c_double, c_float, c_int16, c_int32

_samples = POINTER(c_int16)
_int_out = POINTER(c_int32)

_DECLARATIONS = (
    ("openwav", c_int32, [c_char_p, _int_out, _int_out, _int_out, c_int32, _samples, _samples]),
    ("savewav16", c_int32, [c_char_p, c_int32, c_int32, c_int32, _samples, _samples]),
    ("stopplay", c_int32, []),
    ("Playfile", c_int32, [c_char_p, c_int32]),
    ("playmono", c_int32, [c_int32, c_int32, c_int32, _samples]),
    ("playstero", c_int32, [c_int32, c_int32, c_int32, _samples, _samples]),
    ("recording", c_int32, [c_int32, c_int32, _samples]),
    ("sinewave", None, [c_int32, c_int32, _samples, c_double, c_double, c_double]),
    ("data", None, [c_int32, c_int32, c_int32, c_int32, POINTER(c_float), _samples]),
    ("Recordflie", c_int32, [c_char_p, c_int32, c_int32]),
)


def load(path):
    if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
        library = ctypes.WinDLL(path)
    else:
        library = ctypes.CDLL(path)
    for name, result, arguments in _DECLARATIONS:
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library
