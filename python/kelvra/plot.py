"""A picture of the seven test signals (needs matplotlib).

Drawn on matplotlib's Agg canvas directly, so importing this module leaves
the caller's choice of matplotlib backend alone.
"""
from .synth import KINDS, signal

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


def draw_kinds(path, rate=16000, seconds=1.0, stretch_ms=25.0, amplitude=8000):
    """Writes a PNG to `path`: `stretch_ms` of each kind's waveform and a
    spectrogram of each sweep over `seconds`, all at `rate`."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    count = int(rate * seconds)
    shown = max(1, int(rate * stretch_ms / 1000.0))
    signals = {kind: signal(kind, count, rate, amplitude, *SHOWN_PARAMS[kind]) for kind in KINDS}

    figure = Figure(figsize=(12, 10), dpi=80, layout="constrained")
    FigureCanvasAgg(figure)
    axes = figure.subplots(3, 3).ravel()
    milliseconds = [1000.0 * i / rate for i in range(shown)]
    for ax, kind in zip(axes, KINDS):
        ax.plot(milliseconds, signals[kind][:shown], linewidth=0.8)
        ax.set_title(f"{KINDS.index(kind)} {kind}")
        ax.set_xlabel("ms")
        ax.set_ylim(-2.2 * amplitude, 2.2 * amplitude)
    for ax, kind in zip(axes[len(KINDS):], SWEEPS):
        ax.specgram(signals[kind], NFFT=512, Fs=rate, noverlap=384)
        ax.set_title(f"{kind} spectrogram")
        ax.set_xlabel("s")
        ax.set_ylabel("Hz")
    figure.savefig(path, format="png")
