"""A tour of the package: python -m kelvra.demo OUTDIR

Writes a tone and every test signal as WAV files into OUTDIR and reads each
back, draws the signals into kinds.png when matplotlib is present, then
plays the tone and reports the statuses (so it also runs without a sound
device). Exits 1 when a file does not read back as written.
"""
import os
import sys
import time

import numpy as np

from . import KINDS, KelvraError, library_path, play, read, signal, sine, stop, write
from .plot import SHOWN_PARAMS

RATE = 22050


def _round_trip(path, samples):
    write(path, samples, RATE)
    back, rate = read(path)
    same = rate == RATE and back.shape == samples.shape and np.array_equal(back, samples)
    print(f"{os.path.basename(path)}: {samples.shape[0]} frames at {RATE} Hz, "
          f"{'read back the same' if same else 'READ BACK DIFFERENT'}")
    return same


def _sound(tone_path, tone):
    try:
        print(f"play {os.path.basename(tone_path)} once: {play(tone_path)}")
    except KelvraError as error:
        print(f"play {os.path.basename(tone_path)} once: {error}")
    time.sleep(0.3)
    print(f"play the tone as an array, status {play(tone[: RATE // 4], RATE, wait=True)}")
    print(f"stop: {stop()}")


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if len(argv) != 1:
        print("usage: python -m kelvra.demo OUTDIR", file=sys.stderr)
        return 2
    out = argv[0]
    os.makedirs(out, exist_ok=True)
    print(f"library: {library_path()}")
    ok = True
    tone = sine(RATE, RATE, 440.0, 12000.0)
    tone_path = os.path.join(out, "tone.wav")
    ok &= _round_trip(tone_path, tone)
    stereo = np.column_stack((tone, sine(RATE, RATE, 660.0, 12000.0, 90.0)))
    ok &= _round_trip(os.path.join(out, "stereo-tone.wav"), stereo)
    for number, kind in enumerate(KINDS):
        samples = signal(kind, RATE, RATE, 8000, *SHOWN_PARAMS[kind])
        ok &= _round_trip(os.path.join(out, f"{number}-{kind}.wav"), samples)
    try:
        from .plot import draw_kinds
        draw_kinds(os.path.join(out, "kinds.png"))
        print("kinds.png: the seven signals and the sweeps' spectrograms")
    except ImportError:
        print("kinds.png skipped: matplotlib is not installed")
    _sound(tone_path, tone)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
