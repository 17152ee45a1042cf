"""Playing WAV files and sample arrays in the background, and stopping them."""
import os
import time

from . import _arguments
from ._loader import library
from .errors import KelvraError
from .wavfile import read


def play(sound, rate=None, loop=False, wait=False):
    """Plays a WAV file or a sample array through the default output.

    `sound` is a path, or an integer array of shape (frames,) or (frames, 2)
    with `rate` samples per second (required for arrays, refused for paths).
    The sound starts in the background and replaces whatever plays; with
    `loop` it repeats until stop() or the next play(). With `wait` the call
    returns after the sound's length (not with `loop`).

    A path is played by Playfile; its result is returned, and 0 (the file
    was not accepted) raises KelvraError.

    An array is played by playmono or playstero through a temporary file.
    Their result is the status of their last step, returned as it is and
    never raised: -1 or 0 report the clearing of the temporary file used
    before (both normal), otherwise it is Playfile's result, where 0 may
    equally mean that nothing could be played. As the values overlap, no
    result proves failure.
    """
    if wait and loop:
        raise ValueError("a looping sound has no end to wait for")
    mode = 0 if loop else 1
    if _arguments.is_path(sound):
        if rate is not None:
            raise ValueError("rate applies to arrays; a file carries its own")
        raw = _arguments.encode_path(sound)
        length = _file_length(sound) if wait else 0.0
        status = library().Playfile(raw, mode)
        if status == 0:
            raise KelvraError("Playfile", status, os.fsdecode(sound))
    else:
        if rate is None:
            raise ValueError("rate is required to play an array")
        rate = _arguments.positive_rate(rate)
        left, right = _arguments.split_channels(sound)
        lib = library()
        if right is None:
            status = lib.playmono(mode, rate, len(left), left)
        else:
            status = lib.playstero(mode, rate, len(left), left, right)
        length = len(left) / rate
    if wait:
        time.sleep(length)
    return status


def _file_length(path):
    samples, rate = read(path)
    if rate <= 0:
        raise ValueError(f"cannot wait: {os.fsdecode(path)} declares a rate of {rate}")
    return len(samples) / rate


def stop():
    """Stops whatever plays and returns the platform's result for the stop (never raised)."""
    return library().stopplay()
