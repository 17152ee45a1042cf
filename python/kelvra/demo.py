"""A tour of the package: python -m kelvra.demo OUTDIR

Writes a tone and every test signal as WAV files into OUTDIR (made when
missing) and reads each back, draws the signals into kinds.png when
matplotlib is present, then plays the tone and reports what happened (so it
also runs without a sound device). The files are named as the C demo host
names them (5-linear-sweep.wav). Exits 1 when a file does not read back as
written.
"""
import argparse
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
        time.sleep(0.3)
        print(f"play the tone as an array and wait: {play(tone[: RATE // 4], RATE, wait=True)}")
    except KelvraError as error:
        print(f"no sound: {error}")
    print(f"stop: {stop()}")


def file_name(number, kind):
    """The file a signal is written to: "5-linear-sweep.wav"."""
    return f"{number}-{kind.replace('_', '-')}.wav"


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python -m kelvra.demo", description=__doc__.split("\n\n")[0])
    parser.add_argument("outdir", help="folder for the WAV files and kinds.png (made when missing)")
    out = parser.parse_args(argv).outdir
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
        ok &= _round_trip(os.path.join(out, file_name(number, kind)), samples)
    try:
        from .plot import draw_kinds
        draw_kinds(os.path.join(out, "kinds.png"))
        print("kinds.png: the seven signals and the sweeps' spectrograms")
    except ImportError:
        print("kinds.png skipped: matplotlib is not installed")
    _sound(tone_path, tone)
    print(f"files written to {os.path.abspath(out)}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
