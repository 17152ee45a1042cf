"""Playing WAV files and sample arrays in the background, waiting for them, and stopping them."""
from __future__ import annotations

import atexit
import os
import shutil
import tempfile
import threading
import time
from typing import Optional, Union

import numpy as np

from . import _arguments, _blocking, _wavheader
from ._arguments import PathArg
from ._loader import library
from .errors import KelvraError, sound_error
from .wavfile import write, write_channels

# The encodings the player takes on every platform; another refused file is blamed on its format.
_PLAYABLE_TAGS = {0x0001, 0x0002, 0x0003, 0x0006, 0x0007, 0x0011, 0x0031, 0x0040}

# A rate every output takes: when the player refuses a sound but takes a
# silent one at this rate, it is the sound's rate it refused.
_PROBE_RATE = 44100

# When the sound play() started once ends, by time.monotonic(); None for a loop or nothing.
_ends_at: Optional[float] = None


def play(sound: Union[PathArg, np.ndarray], rate: Optional[int] = None, *, loop: bool = False,
         wait: bool = False) -> int:
    """Plays a WAV file or a sample array through the default output.

    `sound` is a path, or an array of shape (frames,) or (frames, 2) with
    `rate` samples per second (required for arrays, refused for paths).
    Integer arrays must lie within int16; float32 and float64 arrays are
    taken as [-1, 1], scaled by 32767, rounded and clipped to 16 bits.

    The sound starts in the background and replaces whatever plays; with
    `loop` it repeats until stop() or the next play(). With `wait` the call
    returns when the sound has played, as wait() does (not with `loop`); a
    file's length comes from its header (data size over bytes per second),
    so every format the player takes can be waited for. Ctrl-C during the
    wait stops the sound, then raises KeyboardInterrupt. `loop` and `wait`
    are keywords only.

    Returns Playfile's result (non-zero). When the sound is not accepted it
    raises: a missing file what open() raises (FileNotFoundError), a file
    the player does not take, a rate it refuses or no sound device
    KelvraError (status 0), whose message names the likely cause.

    An array is written as a 16-bit WAV file into a private folder of this
    process (one of two, in turn, so the file playing is never rewritten)
    and played as a file, so a refusal is reported as it is for a path.
    """
    global _ends_at
    if wait and loop:
        raise ValueError("a looping sound has no end to wait for")
    mode = 0 if loop else 1
    if _arguments.is_path(sound):
        if rate is not None:
            raise ValueError("rate applies to arrays; a file carries its own")
        raw = _arguments.encode_path(sound)
        length = _file_seconds(sound, required=wait) if not loop else None
        status = library().Playfile(raw, mode)
        if status == 0:
            _ends_at = None
            raise _refusal(sound)
    else:
        if rate is None:
            raise ValueError("rate is required to play an array")
        rate = _arguments.positive_rate(rate)
        left, right = _arguments.split_channels(sound)
        path = _array_files.write(left, right, rate)
        status = library().Playfile(_arguments.encode_path(path), mode)
        if status == 0:
            _ends_at = None
            raise _rate_refusal(rate)
        length = None if loop else len(left) / rate
    _ends_at = None if length is None else time.monotonic() + length
    if wait:
        _wait_for_end()
    return status


def wait() -> None:
    """Returns when the sound that play() started once has ended; at once for a loop or nothing.

    A sound's end is its length after play() started it (for a file, from
    its header; a file whose header tells no length is not waited for).

    Waits in short steps: a stop() or play() from another thread ends or
    moves the wait. Ctrl-C stops the sound, then raises KeyboardInterrupt.
    """
    _wait_for_end()


def _wait_for_end():
    try:
        while True:
            end = _ends_at
            if end is None or time.monotonic() >= end:
                return
            _blocking.sleep_until(min(end, time.monotonic() + _blocking.STEP_SECONDS))
    except BaseException:
        stop()
        raise


def _file_seconds(path, required):
    """The file's length; None when its header does not tell and nothing waits for it."""
    try:
        return _wavheader.seconds(path)
    except _wavheader.NotWav as why:
        if required:
            raise ValueError(f"cannot wait for {os.fsdecode(path)}: {why}") from None
    except OSError:
        if required:
            raise
    return None


def _player_takes_a_probe():
    """Whether the player takes a silent frame at a common rate: its output works."""
    probe = _array_files.probe(_PROBE_RATE)
    accepted = library().Playfile(_arguments.encode_path(probe), 1) != 0
    library().stopplay()
    return accepted


def _rate_refusal(rate):
    # The refused request has already stopped what played, so a probe changes nothing heard.
    if rate != _PROBE_RATE and _player_takes_a_probe():
        return KelvraError("Playfile", 0, f"the player refused the rate of {rate} Hz")
    return sound_error("Playfile", 0)


def _refusal(path):
    """Why Playfile refused `path`: open()'s own error, the file's format or rate, or else the sound device."""
    shown = os.fsdecode(path)
    try:
        header = _wavheader.read_header(path)
    except _wavheader.NotWav as why:
        return KelvraError("Playfile", 0, f"{shown}: {why}, which the player does not take")
    if header.format_tag not in _PLAYABLE_TAGS:
        return KelvraError("Playfile", 0, f"{shown}: {_wavheader.describe_format(header)} WAV file, "
                                          "which the player may not take")
    if header.rate != _PROBE_RATE and _player_takes_a_probe():
        return KelvraError("Playfile", 0, f"{shown}: the player refused its rate of {header.rate} Hz")
    return sound_error("Playfile", 0, shown)


class _ArrayFiles:
    """Two WAV files in a folder only this user can enter, written in turn and removed at exit."""

    def __init__(self):
        self._lock = threading.Lock()
        self._folder = None
        self._turn = 0

    def _path(self, name):
        if self._folder is None:
            self._folder = tempfile.mkdtemp(prefix="kelvra-play-")
            atexit.register(shutil.rmtree, self._folder, True)
        return os.path.join(self._folder, name)

    def write(self, left, right, rate):
        with self._lock:
            path = self._path(f"sound{self._turn}.wav")
            self._turn ^= 1
            write_channels(path, left, right, rate)
            return path

    def probe(self, rate):
        """A file of one silent frame at `rate`."""
        with self._lock:
            path = self._path(f"probe{rate}.wav")
            if not os.path.exists(path):
                write(path, np.zeros(1, np.int16), rate)
            return path


_array_files = _ArrayFiles()


def stop() -> int:
    """Stops whatever plays and returns the platform's result for the stop (never raised)."""
    global _ends_at
    _ends_at = None
    return library().stopplay()
