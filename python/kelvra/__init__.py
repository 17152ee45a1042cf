"""kelvra: WAV files, playback, capture and test signals as numpy arrays of int16 samples.

The native library is loaded on first use: the file named by the
environment variable KELVRA_LIBRARY, else a copy in this package's folder,
else the system's (libkelvra.so.0, or kelvra.dll on Windows). Failed calls
raise KelvraError, an OSError carrying the C function's name and status and
a message with the likely cause; a file that cannot be opened raises what
open() raises (FileNotFoundError ...). kelvra.plot draws the signals (needs
matplotlib, imported only when drawing).
"""
from ._loader import library, library_path
from ._version import __version__
from .capture import MAX_RECORD_COUNT, record, record_file
from .errors import KelvraError
from .playback import play, stop
from .synth import KINDS, signal, sine
from .wavfile import WavInfo, info, read, write
from . import plot  # noqa: E402  (matplotlib is imported only when drawing)

__all__ = [
    "KINDS", "MAX_RECORD_COUNT", "KelvraError", "WavInfo", "__version__", "info", "library", "library_path",
    "play", "plot", "read", "record", "record_file", "signal", "sine", "stop", "write",
]
