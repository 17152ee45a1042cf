"""Capturing mono sound from the default input."""
from __future__ import annotations

import os

import numpy as np

from . import _arguments, _blocking
from ._arguments import PathArg
from ._loader import library
from .errors import sound_error

# A capture is 2048 samples of which the first 512 are dropped.
MAX_RECORD_COUNT = 1536

# The rates record() takes: those real input devices offer, from telephone
# quality up. The capture waits 2048 samples' time, so a rate of 1 would
# block for 34 minutes.
RECORD_RATES = range(8000, 192000 + 1)

# What the library's file capture keeps; it would replace anything else
# (rates by 11025, lengths by 512), so those are refused here.
RECORD_FILE_RATES = range(5000, 44100 + 1)
RECORD_FILE_SAMPLES = range(512, 64535 + 1)


def _within(name: str, value: object, allowed: range) -> int:
    return _arguments.int32(name, value, allowed.start, allowed.stop - 1)


def record(rate: int = 44100, count: int = MAX_RECORD_COUNT) -> np.ndarray:
    """Captures 2048 samples at `rate` and returns `count` (0..1536) after the first 512, as int16.

    `rate` must lie in 8000..192000 (RECORD_RATES), the rates input devices
    offer; others raise ValueError. Blocks for the capture (46 ms at 44100,
    256 ms at 8000, at most about 2 s more when the input stalls); Ctrl-C
    ends the wait at once with KeyboardInterrupt.

    Raises KelvraError with the library's code when the capture fails
    (3 open, 4 prepare, 5 queue, 6 start, or less arrived than asked); its
    message names the likely cause (status 3: no sound device, or the sound
    server refused).
    """
    rate = _within("rate", rate, RECORD_RATES)
    count = _arguments.count(count, high=MAX_RECORD_COUNT)
    lib = library()

    def capture():
        # The worker's own buffer: a capture given up on writes into nothing the caller sees.
        buffer = np.zeros(count, np.int16)
        return lib.recording(rate, count, buffer), buffer

    status, buffer = _blocking.run(capture)
    if status != 0:
        raise sound_error("recording", status)
    return buffer


def record_file(path: PathArg, rate: int = 11025, samples: int = 512) -> None:
    """Records mono 16-bit sound into the WAV file `path`.

    `rate` must lie in 5000..44100 and `samples` in 512..64535; the library
    would silently replace other values, so they raise ValueError. Blocks
    for two seconds plus the length; Ctrl-C ends the wait at once with
    KeyboardInterrupt (the capture then runs to its end in the background
    and may still save its take). The recording takes its format from a
    working file "temp.wav" that it leaves in the current directory.

    A target folder that is missing or cannot be written, or a `path` that
    is a directory, raises FileNotFoundError, PermissionError or
    IsADirectoryError (with `errno` and `filename`) before recording.
    Raises KelvraError (status 0) when the capture cannot start (no sound
    device, or the sound server refused), nothing arrived (no empty take is
    saved) or the take cannot be saved.
    """
    raw = _arguments.encode_path(path)
    rate = _within("rate", rate, RECORD_FILE_RATES)
    samples = _within("samples", samples, RECORD_FILE_SAMPLES)
    _arguments.check_target(path)
    lib = library()
    status = _blocking.run(lambda: lib.Recordflie(raw, rate, samples))
    if status != 1:
        raise sound_error("Recordflie", status, os.fsdecode(path))
