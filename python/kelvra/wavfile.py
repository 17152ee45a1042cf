"""Reading and writing WAV files."""
from __future__ import annotations

import ctypes
import os
import warnings
from collections import namedtuple
from typing import Optional, Tuple

import numpy as np

from . import _arguments, _wavheader
from ._arguments import ArrayLike, DTypeLike, PathArg
from ._loader import library
from .errors import KelvraError

# Passes of the reader over a file that keeps changing its channel count.
_READ_ATTEMPTS = 3

WavInfo = namedtuple("WavInfo", "channels rate bits format seconds")
WavInfo.__doc__ = """What a WAV file's header declares: channel count, rate, bits per sample,
the encoding in words ("16-bit integer PCM", "IMA ADPCM") and the length in seconds."""


def info(path: PathArg) -> WavInfo:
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
    return channels.value, rate.value, max(0, min(frames.value, capacity))


def _header(path):
    try:
        return _wavheader.read_header(path)
    except (OSError, ValueError):
        return None


def _frames_bound(path, header, channels):
    """Frames the reader can store: those the data chunk holds, else (no header walk) the file's bytes
    per channel. The first is exact, so the arrays are the samples' own size."""
    sample_bytes = _wavheader.container_bytes(header) if header else 0
    if sample_bytes and header.channels == channels:
        return min(header.data_size // (sample_bytes * channels), _arguments.INT32_MAX), True
    try:
        size = os.stat(path).st_size
    except OSError:
        size = 0
    return min(size // max(1, channels), _arguments.INT32_MAX), False


def _interleave(flat, right, frames):
    """Turns flat[:frames] (the left channel) and right[:frames] into frames pairs in flat, in place.

    Each step moves the top half of what is left to its even places, which
    lie above its source: no step overwrites a sample it has yet to move,
    and none needs a copy."""
    high = frames
    while high > 1:
        low = (high + 1) // 2
        flat[2 * low:2 * high:2] = flat[low:high]
        high = low
    flat[1:2 * frames:2] = right[:frames]


def _read_samples(lib, raw, path, shown, channels):
    """(samples, rate, header, channels) of a file openwav reads, in arrays of the samples' own size."""
    trust_header = True
    for _ in range(_READ_ATTEMPTS + 1):
        header = _header(path)
        capacity, exact = _frames_bound(path, header if trust_header else None, channels)
        # One frame more than the header allows: a reader that fills it found more than the header said.
        capacity = min(capacity + 1, _arguments.INT32_MAX) if exact else capacity
        if channels == 2:
            pairs = np.empty((capacity, 2), np.int16)
            flat = pairs.reshape(-1)
            left, right = flat[:capacity], np.empty(capacity, np.int16)
        else:
            left = right = np.empty(capacity, np.int16)
        found, rate, frames = _open(lib, raw, path, shown, capacity, left, right)
        if found != channels:
            channels = found
            continue
        if exact and frames == capacity:
            trust_header = False  # the header's count is short: read again with the file's own bound
            continue
        break
    else:
        raise KelvraError("openwav", 1, f"{shown} kept changing while read")
    if channels == 2:
        _interleave(flat, right, frames)
        samples = pairs[:frames]
    else:
        samples = left[:frames]
    if frames < capacity - 1:
        samples = samples.copy()  # a bound of bytes, not frames, holds far more than the samples
    return samples, rate, header, channels


_DTYPES = {np.dtype(np.int16), np.dtype(np.float32), np.dtype(np.float64)}


def _result_dtype(dtype):
    try:
        # None would mean numpy's default, float64: not a choice made.
        chosen = None if dtype is None else np.dtype(dtype)
    except TypeError:
        chosen = None
    if chosen not in _DTYPES:
        raise ValueError(f"dtype must be int16, float32 or float64, not {dtype!r}")
    return chosen


def read(path: PathArg, dtype: DTypeLike = "int16") -> Tuple[np.ndarray, int]:
    """Reads an integer PCM WAV file and returns ``(samples, rate)``.

    `samples` has shape (frames,) for a mono file and (frames, 2) for a
    stereo one, of `dtype`:

    - ``"int16"`` (the default): 16-bit samples as stored; wider samples
      keep their top 16 bits; 8-bit samples are centred on zero but not
      scaled, so they come back as byte - 128 (-128..127, a peak of 65 where
      other readers give 16640).
    - ``"float32"`` or ``"float64"``: one full scale for every bit depth.
      The 16-bit sample (8-bit ones times 256, wider ones their top 16 bits)
      divided by 32767, so 32767 reads as 1.0 and -32768 as -1.0000305, and
      write() gives back the same samples.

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
    chosen = _result_dtype(dtype)
    raw = _arguments.encode_path(path)
    shown = os.fsdecode(path)
    lib = library()
    probe = np.zeros(1, np.int16)
    channels, _, _ = _open(lib, raw, path, shown, 0, probe, probe)
    _check_width(path, shown)
    samples, rate, header, channels = _read_samples(lib, raw, path, shown, channels)
    if channels > 2:
        warnings.warn(f"{shown} has {channels} channels: read() returns the first", stacklevel=2)
    if chosen == np.int16:
        return samples, rate
    values = samples.astype(chosen)
    del samples  # its memory goes before the scaling, which works in place
    if header is not None and _wavheader.container_bytes(header) == 1:
        values *= 256
    values /= _arguments.FULL_SCALE
    return values, rate


def write_channels(path: PathArg, left: np.ndarray, right: Optional[np.ndarray], rate: int) -> None:
    """Writes int16 channels that split_channels made, without checking them again."""
    raw = _arguments.encode_path(path)
    channels = 1 if right is None else 2
    status = library().savewav16(raw, channels, rate, len(left), left, left if right is None else right)
    if status != 1:
        raise KelvraError("savewav16", status, os.fsdecode(path))


def write(path: PathArg, samples: ArrayLike, rate: int) -> None:
    """Writes `samples` as a 16-bit PCM WAV file at `rate` (a positive integer) samples per second.

    `samples` is a 1-D array (mono) or an array of shape (frames, 2)
    (stereo). Integer arrays of any type must fit in int16: out-of-range
    values raise ValueError, so nothing wraps silently. float32 and float64
    arrays are taken as [-1, 1]: scaled by 32767, rounded to the nearest
    integer (ties to even) and clipped to -32768..32767; NaN raises
    ValueError.

    A target folder that is missing or cannot be written, or a `path` that
    is a directory, raises FileNotFoundError, PermissionError or
    IsADirectoryError (with `errno` and `filename`), before any work.
    Raises KelvraError (status 0) when the file cannot be written all the same.
    """
    _arguments.encode_path(path)
    rate = _arguments.positive_rate(rate)
    _arguments.check_target(path)
    left, right = _arguments.split_channels(samples)
    write_channels(path, left, right, rate)
