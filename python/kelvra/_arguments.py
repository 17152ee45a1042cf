"""Checks and conversions of Python arguments into what the C functions take.

The C functions trust their arguments, so everything that could make them
read or write out of bounds is refused here, before the call. Every
function applies the same rules: rates are positive integers, amplitudes
whole numbers, sample arrays integers within int16 or floats in [-1, 1].
"""
from __future__ import annotations

import errno
import math
import numbers
import operator
import os
import stat
from typing import Any, Optional, Tuple, Union

import numpy as np

try:  # numpy 1.20 on; the hints stay readable at run time (typing.get_type_hints)
    from numpy.typing import ArrayLike, DTypeLike
except ImportError:
    ArrayLike = DTypeLike = Any

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1

# Floats in [-1, 1] become samples by this factor, and samples become floats by its inverse,
# so a float read and written back gives the same samples.
FULL_SCALE = 32767


def encode_path(path: PathArg) -> bytes:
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


def is_path(value: object) -> bool:
    return isinstance(value, (str, bytes, os.PathLike))


def int32(name: str, value: object, low: int = INT32_MIN, high: int = INT32_MAX) -> int:
    """An integer argument within [low, high]; TypeError for non-integers."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an integer, not bool")
    number = operator.index(value)
    if not low <= number <= high:
        raise ValueError(f"{name} must lie in {low}..{high}, not {number}")
    return number


def positive_rate(value: object) -> int:
    """A rate in samples per second: an integer from 1 up."""
    return int32("rate", value, low=1)


def count(value: object, high: int = INT32_MAX) -> int:
    return int32("count", value, low=0, high=high)


def amplitude(value: object) -> int:
    """A peak in sample units: an integer, or a float that is a whole number (8000.0)."""
    if isinstance(value, numbers.Real) and not isinstance(value, numbers.Integral):
        number = float(value)
        if not math.isfinite(number) or number != math.floor(number):
            raise ValueError(f"amplitude must be a whole number, not {value!r}")
        value = int(number)
    return int32("amplitude", value)


def check_target(path: PathArg) -> None:
    """Raises what creating the file `path` would raise: a missing or unwritable folder, a directory.

    Asked before a call that writes `path`, so that the failure comes at once,
    with its errno and the file's name, rather than as a library status
    after the work (for a capture, seconds of it).
    """
    name = os.fspath(path)
    folder = os.path.dirname(name) or (b"." if isinstance(name, bytes) else ".")
    try:
        folder_mode = os.stat(folder).st_mode
    except OSError as error:
        raise type(error)(error.errno, error.strerror, name) from None
    if not stat.S_ISDIR(folder_mode):
        raise NotADirectoryError(errno.ENOTDIR, os.strerror(errno.ENOTDIR), name)
    if os.path.isdir(name):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), name)
    if not os.access(folder, os.W_OK | os.X_OK) or (os.path.exists(name) and not os.access(name, os.W_OK)):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), name)


def _scaled(array: np.ndarray) -> np.ndarray:
    """Floats in [-1, 1] as int16 samples: times 32767, rounded to nearest (ties to even), clipped."""
    if np.isnan(array).any():
        raise ValueError("samples must not be NaN")
    scaled = np.multiply(array, FULL_SCALE, dtype=np.float64)
    np.rint(scaled, out=scaled)
    np.clip(scaled, -32768, 32767, out=scaled)
    return scaled.astype(np.int16)


def split_channels(samples: ArrayLike) -> Tuple[np.ndarray, Optional[np.ndarray]]:
    """(left, right or None) as contiguous int16 arrays from a 1-D mono or (frames, 2) stereo array.

    Integer arrays must lie within -32768..32767 (ValueError otherwise, so
    nothing wraps); float arrays are taken as [-1, 1] and scaled by 32767,
    rounded and clipped to 16 bits.
    """
    array = np.asarray(samples)
    if array.dtype.kind not in "iuf":
        raise ValueError(f"samples must be an integer or float array, not {array.dtype}")
    if array.ndim == 2 and array.shape[1] == 2:
        stereo = True
    elif array.ndim == 1:
        stereo = False
    else:
        raise ValueError(f"samples must have shape (frames,) or (frames, 2), not {array.shape}")
    if array.shape[0] > INT32_MAX:
        raise ValueError("too many frames")
    if array.dtype.kind == "f":
        array = _scaled(array)
    elif array.size and (array.min() < -32768 or array.max() > 32767):
        raise ValueError("samples must lie in -32768..32767")
    if not stereo:
        return np.ascontiguousarray(array, dtype=np.int16), None
    return (np.ascontiguousarray(array[:, 0], dtype=np.int16),
            np.ascontiguousarray(array[:, 1], dtype=np.int16))
