"""Reading and writing WAV files."""
import ctypes
import os
import warnings
from collections import namedtuple

import numpy as np

from . import _arguments, _wavheader
from ._loader import library
from .errors import KelvraError

# Passes of the reader over a file that keeps changing its channel count.
_READ_ATTEMPTS = 3

WavInfo = namedtuple("WavInfo", "channels rate bits format seconds")
WavInfo.__doc__ = """What a WAV file's header declares: channel count, rate, bits per sample,
the encoding in words ("16-bit integer PCM", "IMA ADPCM") and the length in seconds."""


def info(path):
    """The WavInfo of any WAV file, from its header alone (float and compressed ones too).

    Raises what open() raises for a file that cannot be opened
    (FileNotFoundError …) and ValueError for a file that is not WAV.
    """
    header = _wavheader.read_header(path)
    length = header.data_size / header.bytes_per_second if header.bytes_per_second > 0 else 0.0
    return WavInfo(header.channels, header.rate, header.bits, _wavheader.describe_format(header), length)


def _refusal(path, shown):
    """The exception for a file openwav refused: what open() raises, or a KelvraError naming the format."""
    try:
        header = _wavheader.read_header(path)
    except _wavheader.NotWav as why:
        return KelvraError("openwav", -1, f"{shown}: {why}, which read() cannot read")
    if header.format_tag != _wavheader.PCM:
        return KelvraError("openwav", -1, f"{shown}: {_wavheader.describe_format(header)} WAV file; "
                                          "read() takes integer PCM only (play() plays it)")
    return KelvraError("openwav", -1, f"{shown}: {_wavheader.describe_format(header)} WAV file "
                                      "that openwav cannot read")


def _check_width(path, shown):
    # openwav accepts integer PCM wider than 32 bits but stores nothing:
    # zeros must not pass for the file's samples.
    try:
        header = _wavheader.read_header(path)
    except (OSError, ValueError):
        return
    if header.format_tag == _wavheader.PCM and header.bits > 32:
        raise KelvraError("openwav", 1, f"{shown}: {header.bits}-bit integer PCM; openwav stores samples "
                                        "of at most 32 bits and gave none")


def _open(lib, raw, path, shown, capacity, left, right):
    channels, rate, frames = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
    status = lib.openwav(raw, ctypes.byref(channels), ctypes.byref(rate), ctypes.byref(frames),
                         capacity, left, right)
    if status != 1:
        raise _refusal(path, shown)
    return channels.value, rate.value, frames.value


def read(path):
    """Reads an integer PCM WAV file and returns ``(samples, rate)``.

    `samples` is an int16 array of shape (frames,) for a mono file and
    (frames, 2) for a stereo one. Samples wider than 16 bits keep their top
    16 bits. 8-bit samples are centred on zero but not scaled: they come
    back as byte - 128, so -128..127 (a peak of 65 where other readers give
    16640); ``samples * 256`` gives them the scale of 16-bit samples.

    A file with more than two channels gives its first channel, shape
    (frames,), with a UserWarning; ``kelvra.info(path).channels`` tells the
    count beforehand.

    A file that cannot be opened raises what open() raises
    (FileNotFoundError with `filename` set, IsADirectoryError,
    PermissionError). A file that is not integer PCM WAV (float, A-law,
    mu-law, ADPCM, FLAC, AIFF ...) raises KelvraError (status -1) whose
    message names what it is; integer PCM wider than 32 bits raises
    KelvraError (status 1), since the library stores none of it.
    """
    raw = _arguments.encode_path(path)
    shown = os.fsdecode(path)
    lib = library()
    probe = np.zeros(1, np.int16)
    channels, _, _ = _open(lib, raw, path, shown, 0, probe, probe)
    _check_width(path, shown)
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
        found, rate, frames = _open(lib, raw, path, shown, capacity, left, right)
        if found == channels:
            break
        channels = found
    else:
        raise KelvraError("openwav", 1, f"{shown} kept changing while read")
    if channels > 2:
        warnings.warn(f"{shown} has {channels} channels: read() returns the first", stacklevel=2)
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
