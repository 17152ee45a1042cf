"""Peak memory of kelvra.read against the size of the samples it returns.

    python3 python/bench/read_memory.py [MEGABYTES]

Writes 16-bit and 8-bit files of about MEGABYTES (default 10) of samples,
mono and stereo, reads each as int16 and as float32, and prints the peak
memory tracemalloc saw during the read (numpy reports its arrays to it)
over the bytes of the array returned. Exits 1 when a peak passes 1.6 times
the samples' size.
"""
import os
import sys
import tempfile
import tracemalloc

import numpy as np

import kelvra

LIMIT = 1.6


def eight_bit_file(path, frames, channels):
    data = np.arange(frames * channels, dtype=np.uint32).astype(np.uint8).tobytes()
    header = (b"RIFF" + (36 + len(data)).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little") +
              (1).to_bytes(2, "little") + channels.to_bytes(2, "little") + (8000).to_bytes(4, "little") +
              (8000 * channels).to_bytes(4, "little") + channels.to_bytes(2, "little") + (8).to_bytes(2, "little") +
              b"data" + len(data).to_bytes(4, "little"))
    with open(path, "wb") as f:
        f.write(header + data)


def peak_ratio(path, dtype):
    tracemalloc.start()
    samples, _ = kelvra.read(path, dtype=dtype)
    _, peak = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    return peak / samples.nbytes, samples.nbytes


def main(megabytes=10.0):
    frames = int(megabytes * 1e6 / 2)
    worst = 0.0
    with tempfile.TemporaryDirectory() as folder:
        for channels in (1, 2):
            shape = (frames // channels,) if channels == 1 else (frames // channels, 2)
            sixteen = os.path.join(folder, f"sixteen-{channels}.wav")
            kelvra.write(sixteen, np.ones(shape, np.int16), 8000)
            eight = os.path.join(folder, f"eight-{channels}.wav")
            eight_bit_file(eight, frames // channels, channels)
            for name, path in (("16-bit", sixteen), ("8-bit", eight)):
                for dtype in ("int16", "float32"):
                    ratio, size = peak_ratio(path, dtype)
                    worst = max(worst, ratio)
                    print(f"read {name} {'mono' if channels == 1 else 'stereo'} as {dtype}: "
                          f"peak {ratio:.2f} x the {size / 1e6:.1f} MB returned")
    return 1 if worst > LIMIT else 0


if __name__ == "__main__":
    sys.exit(main(*map(float, sys.argv[1:])))
