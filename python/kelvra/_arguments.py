"""Checks and conversions of Python arguments into what the C functions take.

The C functions trust their arguments, so everything that could make them
read or write out of bounds is refused here, before the call.
"""
import operator
import os

import numpy as np

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


def encode_path(path):
    """A str, bytes or os.PathLike path as the NUL-free 8-bit string the library takes.

    On Windows the library takes the ANSI code page: a name it cannot spell
    exactly is refused rather than replaced by a look-alike.
    """
    path = os.fspath(path)
    if isinstance(path, str):
        try:
            raw = path.encode("mbcs", "strict") if os.name == "nt" else os.fsencode(path)
        except UnicodeEncodeError as error:
            raise ValueError(f"path cannot be passed to the library: {path!r}") from error
    else:
        raw = path
    if b"\0" in raw:
        raise ValueError("path contains a NUL character")
    return raw


def is_path(value):
    return isinstance(value, (str, bytes, os.PathLike))


def int32(name, value, low=INT32_MIN, high=INT32_MAX):
    """An integer argument within [low, high]; TypeError for non-integers."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an integer, not bool")
    number = operator.index(value)
    if not low <= number <= high:
        raise ValueError(f"{name} must lie in {low}..{high}, not {number}")
    return number


def positive_rate(value):
    return int32("rate", value, low=1)


def count(value, high=INT32_MAX):
    return int32("count", value, low=0, high=high)


def split_channels(samples):
    """(left, right or None) as contiguous int16 arrays from a 1-D mono or (frames, 2) stereo array.

    Only integer arrays whose values all fit in 16 bits are accepted: floats
    and values that would wrap raise ValueError.
    """
    array = np.asarray(samples)
    if array.dtype.kind not in "iu":
        raise ValueError(f"samples must be an integer array, not {array.dtype}")
    if array.ndim == 2 and array.shape[1] == 2:
        stereo = True
    elif array.ndim == 1:
        stereo = False
    else:
        raise ValueError(f"samples must have shape (frames,) or (frames, 2), not {array.shape}")
    if array.shape[0] > INT32_MAX:
        raise ValueError("too many frames")
    if array.size and (array.min() < -32768 or array.max() > 32767):
        raise ValueError("samples must lie in -32768..32767")
    if not stereo:
        return np.ascontiguousarray(array, dtype=np.int16), None
    return (np.ascontiguousarray(array[:, 0], dtype=np.int16),
            np.ascontiguousarray(array[:, 1], dtype=np.int16))
