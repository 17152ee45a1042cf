"""Sine tones and test signals."""
from __future__ import annotations

import ctypes
import operator
from typing import Union

import numpy as np

from . import _arguments
from ._loader import library

# The test signals, in the order of their numbers 0..6.
KINDS = ("noise", "sine", "square", "triangle", "product", "linear_sweep", "log_sweep")


def sine(rate: int, count: int, frequency: float, amplitude: Union[int, float], phase: float = 0.0) -> np.ndarray:
    """`count` samples of a sine tone at `rate` samples per second; `phase` in degrees.

    Rate comes first, then count, as in the C function sinewave; signal()
    takes them the other way round (kind, count, rate), as the C function
    data does: sine(22050, 44100, ...) is two seconds at 22050 Hz.

    `rate` is a positive integer. `amplitude` is the peak in sample units:
    an integer, or a float that is a whole number (8000.0); a fractional one
    raises ValueError, as in signal().

    Values are truncated toward zero and keep their low 16 bits: there is no
    clipping, so an amplitude above 32767 wraps.
    """
    rate = _arguments.positive_rate(rate)
    count = _arguments.count(count)
    amplitude = _arguments.amplitude(amplitude)
    buffer = np.zeros(count, np.int16)
    library().sinewave(rate, count, buffer, float(frequency), float(amplitude), float(phase))
    return buffer


def kind_number(kind: Union[str, int]) -> int:
    """The number of a test signal given by name (see KINDS) or number 0..6."""
    if isinstance(kind, str):
        try:
            return KINDS.index(kind)
        except ValueError:
            raise ValueError(f"unknown signal kind {kind!r}; kinds are {', '.join(KINDS)}") from None
    if isinstance(kind, bool):
        raise TypeError("kind must be a name or a number, not bool")
    number = operator.index(kind)
    if not 0 <= number < len(KINDS):
        raise ValueError(f"signal kind must lie in 0..{len(KINDS) - 1}, not {number}")
    return number


def signal(kind: Union[str, int], count: int, rate: int, amplitude: Union[int, float], p0: float = 0.0,
           p1: float = 0.0) -> np.ndarray:
    """`count` samples of a test signal at `rate` samples per second.

    The order is kind, count, rate, as in the C function data; sine() takes
    rate before count, as sinewave does.

    `kind` is a name of KINDS or its number. `p0` and `p1` (32-bit floats)
    mean: sine frequency and phase in degrees; square and triangle frequency
    (p1 unused); product the two frequencies; sweeps the start and end
    frequency; noise uses neither. `rate` is a positive integer (noise too).
    `amplitude` is the peak: an integer, or a whole-number float (8000.0);
    a fractional one raises ValueError, as in sine().

    The linear sweep's frequency runs from p0 to p1. The logarithmic
    sweep's does not: its phase is 2*pi*t*f(t)/6 with f(t) rising
    geometrically from p0 to p1, so it sounds from p0/6 up to
    p1*(1 + ln(p1/p0))/6 (100 to 4000 gives about 17 to 3126 Hz).

    Noise comes from the library's generator, one per thread: the first
    noise computed on each new thread is always the same, and every call
    continues from where the thread's last one stopped.
    """
    number = kind_number(kind)
    count = _arguments.count(count)
    rate = _arguments.positive_rate(rate)
    amplitude = _arguments.amplitude(amplitude)
    params = (ctypes.c_float * 2)(float(p0), float(p1))
    buffer = np.zeros(count, np.int16)
    library().data(number, count, rate, amplitude, params, buffer)
    return buffer
