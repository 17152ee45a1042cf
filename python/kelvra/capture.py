"""Capturing mono sound from the default input."""
import os

import numpy as np

from . import _arguments
from ._loader import library
from .errors import sound_error

# A capture is 2048 samples of which the first 512 are dropped.
MAX_RECORD_COUNT = 1536


def record(rate=44100, count=MAX_RECORD_COUNT):
    """Captures 2048 samples at `rate` and returns `count` (0..1536) after the first 512.

    Blocks for the length of the capture. Raises KelvraError with the
    library's code when the capture fails (3 open, 4 prepare, 5 queue,
    6 start, or less arrived than asked); its message names the likely cause (status 3: no sound
    device, or the sound server refused).
    """
    rate = _arguments.positive_rate(rate)
    count = _arguments.count(count, high=MAX_RECORD_COUNT)
    buffer = np.zeros(count, np.int16)
    status = library().recording(rate, count, buffer)
    if status != 0:
        raise sound_error("recording", status)
    return buffer


def record_file(path, rate=11025, samples=512):
    """Records mono 16-bit sound into the WAV file `path`.

    The library replaces a `rate` outside 5000..44100 by 11025 and a length
    outside 512..64535 `samples` by 512. Blocks for two seconds plus the
    length. The recording takes its format from a working file "temp.wav"
    that it leaves in the current directory.

    Raises KelvraError (status 0) when the capture cannot start (no sound
    device, or the sound server refused), nothing arrived (no empty take is
    saved) or the take cannot be saved.
    """
    raw = _arguments.encode_path(path)
    rate = _arguments.int32("rate", rate)
    samples = _arguments.int32("samples", samples)
    status = library().Recordflie(raw, rate, samples)
    if status != 1:
        raise sound_error("Recordflie", status, os.fsdecode(path))
