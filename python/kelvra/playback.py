"""Playing WAV files and sample arrays in the background, and stopping them."""
import atexit
import os
import shutil
import tempfile
import threading
import time

from . import _arguments, _wavheader
from ._loader import library
from .errors import KelvraError, sound_error
from .wavfile import write

# The encodings the player takes on every platform; another refused file is blamed on its format.
_PLAYABLE_TAGS = {0x0001, 0x0002, 0x0003, 0x0006, 0x0007, 0x0011, 0x0031, 0x0040}


def play(sound, rate=None, loop=False, wait=False):
    """Plays a WAV file or a sample array through the default output.

    `sound` is a path, or an integer array of shape (frames,) or (frames, 2)
    with `rate` samples per second (required for arrays, refused for paths).
    The sound starts in the background and replaces whatever plays; with
    `loop` it repeats until stop() or the next play(). With `wait` the call
    returns after the sound's length (not with `loop`); a file's length
    comes from its header (data size over bytes per second), so every
    format the player takes can be waited for.

    Returns Playfile's result (non-zero). When the sound is not accepted it
    raises: a missing file what open() raises (FileNotFoundError), a file
    the player does not take or no sound device KelvraError (status 0),
    whose message names the likely cause.

    An array is written as a 16-bit WAV file into a private folder of this
    process (one of two, in turn, so the file playing is never rewritten)
    and played as a file, so a refusal is reported as it is for a path.
    """
    if wait and loop:
        raise ValueError("a looping sound has no end to wait for")
    mode = 0 if loop else 1
    if _arguments.is_path(sound):
        if rate is not None:
            raise ValueError("rate applies to arrays; a file carries its own")
        raw = _arguments.encode_path(sound)
        length = _file_seconds(sound) if wait else 0.0
        status = library().Playfile(raw, mode)
        if status == 0:
            raise _refusal(sound)
    else:
        if rate is None:
            raise ValueError("rate is required to play an array")
        rate = _arguments.positive_rate(rate)
        left, _ = _arguments.split_channels(sound)
        path = _array_files.write(sound, rate)
        status = library().Playfile(_arguments.encode_path(path), mode)
        if status == 0:
            raise sound_error("Playfile", status)
        length = len(left) / rate
    if wait:
        time.sleep(length)
    return status


def _file_seconds(path):
    try:
        return _wavheader.seconds(path)
    except _wavheader.NotWav as why:
        raise ValueError(f"cannot wait for {os.fsdecode(path)}: {why}") from None


def _refusal(path):
    """Why Playfile refused `path`: open()'s own error, the file's format, or else the sound device."""
    shown = os.fsdecode(path)
    try:
        header = _wavheader.read_header(path)
    except _wavheader.NotWav as why:
        return KelvraError("Playfile", 0, f"{shown}: {why}, which the player does not take")
    if header.format_tag not in _PLAYABLE_TAGS:
        return KelvraError("Playfile", 0, f"{shown}: {_wavheader.describe_format(header)} WAV file, "
                                          "which the player may not take")
    return sound_error("Playfile", 0, shown)


class _ArrayFiles:
    """Two WAV files in a folder only this user can enter, written in turn and removed at exit."""

    def __init__(self):
        self._lock = threading.Lock()
        self._folder = None
        self._turn = 0

    def write(self, samples, rate):
        with self._lock:
            if self._folder is None:
                self._folder = tempfile.mkdtemp(prefix="kelvra-play-")
                atexit.register(shutil.rmtree, self._folder, True)
            path = os.path.join(self._folder, f"sound{self._turn}.wav")
            self._turn ^= 1
            write(path, samples, rate)
            return path


_array_files = _ArrayFiles()


def stop():
    """Stops whatever plays and returns the platform's result for the stop (never raised)."""
    return library().stopplay()
