"""kelvra: WAV files, playback, capture and test signals as numpy arrays.

Samples are int16; write() and play() also take float arrays in [-1, 1]
and read() gives floats on request. The native library is loaded on first
use: the file named by the environment variable KELVRA_LIBRARY, else a copy
in this package's folder, else the system's (libkelvra.so.0, or kelvra.dll
on Windows); raw_library() is that ctypes library itself. Failed calls
raise KelvraError, an OSError carrying the C function's name and status and
a message with the likely cause; a file that cannot be opened or created
raises what open() raises (FileNotFoundError ...). Blocking calls (record,
record_file, play(wait=True), wait) end at once on Ctrl-C. kelvra.plot
draws sounds (needs matplotlib, imported only when drawing).
"""
from ._loader import library as raw_library, library_path
from ._version import __version__
from .capture import MAX_RECORD_COUNT, RECORD_FILE_RATES, RECORD_FILE_SAMPLES, RECORD_RATES, record, record_file
from .errors import KelvraError
from .playback import play, stop, wait
from .synth import KINDS, signal, sine
from .wavfile import WavInfo, info, read, write
from . import plot  # noqa: E402  (matplotlib is imported only when drawing)

# The name of earlier releases for raw_library, kept for their callers.
library = raw_library

__all__ = [
    "KINDS", "MAX_RECORD_COUNT", "RECORD_FILE_RATES", "RECORD_FILE_SAMPLES", "RECORD_RATES", "KelvraError",
    "WavInfo", "__version__", "info", "library_path", "play", "plot", "read", "record", "record_file", "signal",
    "sine", "stop", "wait", "write",
]
