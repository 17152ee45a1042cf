"""Pictures of sounds: any array's waveform and spectrogram, and the seven test signals (needs matplotlib).

Drawn on matplotlib's Agg canvas directly, so importing this module (which
works without matplotlib) leaves the caller's choice of matplotlib backend
alone. The file written takes its format from the path's extension: .png,
.svg or .pdf.
"""
from __future__ import annotations

import os
from typing import TYPE_CHECKING, Optional

import numpy as np

from . import _arguments
from ._arguments import ArrayLike, PathArg
from .synth import KINDS, signal

if TYPE_CHECKING:  # matplotlib is optional: imported only to draw
    from matplotlib.figure import Figure

# Parameters that make each kind recognisable in a short stretch.
SHOWN_PARAMS = {
    "noise": (0.0, 0.0),
    "sine": (440.0, 0.0),
    "square": (220.0, 0.0),
    "triangle": (220.0, 0.0),
    "product": (440.0, 20.0),
    "linear_sweep": (100.0, 4000.0),
    "log_sweep": (100.0, 4000.0),
}
SWEEPS = ("linear_sweep", "log_sweep")
FORMATS = ("png", "svg", "pdf")

# The spectrogram's window: 512 samples, or fewer for a shorter sound.
_WINDOW = 512


def _figure(**options):
    try:
        from matplotlib.backends.backend_agg import FigureCanvasAgg
        from matplotlib.figure import Figure
    except ImportError as error:
        raise ImportError("kelvra.plot needs matplotlib (Debian: apt install python3-matplotlib; "
                          "pip: kelvra[plot])") from error
    figure = Figure(**options)
    FigureCanvasAgg(figure)
    return figure


def _format(path):
    """The file format `path` names by its extension; ValueError for any other."""
    extension = os.path.splitext(os.fsdecode(os.fspath(path)))[1].lower().lstrip(".")
    if extension not in FORMATS:
        raise ValueError(f"the picture's path must end in .png, .svg or .pdf, not {os.fsdecode(path)!r}")
    return extension


def _channels(samples):
    array = np.asarray(samples)
    if array.dtype.kind not in "iuf":
        raise ValueError(f"samples must be an integer or float array, not {array.dtype}")
    if array.ndim == 1:
        array = array[:, np.newaxis]
    elif array.ndim != 2 or array.shape[1] > array.shape[0]:
        raise ValueError(f"samples must have shape (frames,) or (frames, channels), not {array.shape}")
    if array.shape[0] < 2:
        raise ValueError("samples must hold at least two frames to draw")
    if array.dtype.kind == "f" and not np.isfinite(array).all():
        raise ValueError("samples must be finite")
    return array


def waveform(samples: ArrayLike, rate: int, path: Optional[PathArg] = None) -> Figure:
    """Draws the waveform of `samples` at `rate` over time and, below it, a spectrogram of each channel.

    `samples` is any integer or float array of shape (frames,) or
    (frames, channels), `rate` a positive integer. Returns the matplotlib
    Figure; with `path` it is also written there, in the format of its
    extension (.png, .svg, .pdf). Bad arguments raise ValueError; without
    matplotlib the call raises ImportError.
    """
    array = _channels(samples)
    rate = _arguments.positive_rate(rate)
    shown_format = _format(path) if path is not None else None
    frames, channels = array.shape
    figure = _figure(figsize=(10, 3 + 2.5 * channels), dpi=80, layout="constrained")
    axes = figure.subplots(1 + channels, 1, squeeze=False)[:, 0]
    seconds = np.arange(frames) / rate
    for channel in range(channels):
        axes[0].plot(seconds, array[:, channel], linewidth=0.6, label=f"channel {channel}")
    axes[0].set_title("waveform")
    axes[0].set_xlabel("s")
    axes[0].set_xlim(0, frames / rate)
    if channels > 1:
        axes[0].legend(loc="upper right")
    window = min(_WINDOW, frames)
    for channel, ax in enumerate(axes[1:]):
        ax.specgram(array[:, channel].astype(np.float64), NFFT=window, Fs=rate, noverlap=window * 3 // 4)
        ax.set_title(f"spectrogram, channel {channel}" if channels > 1 else "spectrogram")
        ax.set_xlabel("s")
        ax.set_ylabel("Hz")
    if path is not None:
        figure.savefig(path, format=shown_format)
    return figure


def draw_kinds(path: PathArg, rate: int = 16000, seconds: float = 1.0, stretch_ms: float = 25.0,
               amplitude: int = 8000) -> None:
    """Writes a picture to `path` (.png, .svg or .pdf): `stretch_ms` of each kind's waveform and a
    spectrogram of each sweep over `seconds`, all at `rate`. Bad arguments raise ValueError."""
    shown_format = _format(path)
    rate = _arguments.positive_rate(rate)
    amplitude = _arguments.amplitude(amplitude)
    if not seconds > 0 or not stretch_ms > 0:
        raise ValueError(f"seconds and stretch_ms must be positive, not {seconds!r} and {stretch_ms!r}")
    count = int(rate * seconds)
    if count < 2:
        raise ValueError(f"{seconds} s at {rate} Hz is too short to draw")
    shown = max(1, min(count, int(rate * stretch_ms / 1000.0)))
    figure = _figure(figsize=(12, 10), dpi=80, layout="constrained")
    signals = {kind: signal(kind, count, rate, amplitude, *SHOWN_PARAMS[kind]) for kind in KINDS}
    axes = figure.subplots(3, 3).ravel()
    milliseconds = [1000.0 * i / rate for i in range(shown)]
    for ax, kind in zip(axes, KINDS):
        ax.plot(milliseconds, signals[kind][:shown], linewidth=0.8)
        ax.set_title(f"{KINDS.index(kind)} {kind}")
        ax.set_xlabel("ms")
        ax.set_ylim(-2.2 * abs(amplitude) - 1, 2.2 * abs(amplitude) + 1)
    window = min(_WINDOW, count)
    for ax, kind in zip(axes[len(KINDS):], SWEEPS):
        ax.specgram(signals[kind], NFFT=window, Fs=rate, noverlap=window * 3 // 4)
        ax.set_title(f"{kind} spectrogram")
        ax.set_xlabel("s")
        ax.set_ylabel("Hz")
    figure.savefig(path, format=shown_format)
