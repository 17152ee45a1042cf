"""Reading and writing WAV files."""
import ctypes
import os

import numpy as np

from . import _arguments
from ._loader import library
from .errors import KelvraError

# Passes of the reader over a file that keeps changing its channel count.
_READ_ATTEMPTS = 3


def _open(lib, raw, shown, capacity, left, right):
    channels, rate, frames = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
    status = lib.openwav(raw, ctypes.byref(channels), ctypes.byref(rate), ctypes.byref(frames),
                         capacity, left, right)
    if status != 1:
        raise KelvraError("openwav", status, shown)
    return channels.value, rate.value, frames.value


def read(path):
    """Reads a PCM WAV file and returns ``(samples, rate)``.

    `samples` is an int16 array of shape (frames,) for a mono file and
    (frames, 2) for a stereo one. 8-bit samples are centred on zero but keep
    their scale (-128..127). A file with more than two channels gives its
    first channel, shape (frames,). Samples wider than 16 bits keep their top
    16 bits; float and compressed files raise KelvraError.

    Raises KelvraError (status -1) when the file cannot be opened or is not
    PCM WAV.
    """
    raw = _arguments.encode_path(path)
    shown = os.fsdecode(path)
    lib = library()
    probe = np.zeros(1, np.int16)
    channels, _, _ = _open(lib, raw, shown, 0, probe, probe)
    for _ in range(_READ_ATTEMPTS):
        # No file holds more frames than bytes per channel: a safe capacity
        # whatever size the header declares.
        try:
            size = os.stat(path).st_size
        except OSError:
            size = 0
        capacity = min(size // max(1, channels), _arguments.INT32_MAX)
        left = np.zeros(capacity, np.int16)
        right = np.zeros(capacity, np.int16) if channels == 2 else left
        found, rate, frames = _open(lib, raw, shown, capacity, left, right)
        if found == channels:
            break
        channels = found
    else:
        raise KelvraError("openwav", 1, f"{shown} kept changing while read")
    frames = max(0, min(frames, capacity))
    if channels != 2:
        return left[:frames].copy(), rate
    samples = np.empty((frames, 2), np.int16)
    samples[:, 0] = left[:frames]
    samples[:, 1] = right[:frames]
    return samples, rate


def write(path, samples, rate):
    """Writes `samples` as a 16-bit PCM WAV file at `rate` (a positive integer) samples per second.

    `samples` is a 1-D array (mono) or an array of shape (frames, 2)
    (stereo) of any integer type whose values fit in int16; floats and
    out-of-range values raise ValueError, so nothing wraps silently.

    Raises KelvraError (status 0) when the file cannot be created.
    """
    raw = _arguments.encode_path(path)
    rate = _arguments.positive_rate(rate)
    left, right = _arguments.split_channels(samples)
    channels = 1 if right is None else 2
    status = library().savewav16(raw, channels, rate, len(left), left, left if right is None else right)
    if status != 1:
        raise KelvraError("savewav16", status, os.fsdecode(path))
