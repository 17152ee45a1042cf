"""The sine-based signals of libkelvra.so beside numpy's vectorised form of
the same double-precision chain (np.sin over float64 arrays, truncation to
64 bits, the low 16 bits kept): the time of each, the library's speed as a
multiple of numpy's, and how many samples numpy gets wrong (its sin is not
correctly rounded). Speed is reported, never tested.
    python3 bench/numpy_chain.py path/to/libkelvra.so [SAMPLES] [ROUNDS]
"""
import ctypes
import sys
import time

import numpy as np


def main():
    library = ctypes.CDLL(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000_000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    library.sinewave.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p] + [ctypes.c_double] * 3
    library.data.argtypes = [ctypes.c_int32] * 4 + [ctypes.c_void_p, ctypes.c_void_p]
    twopi = 8.0 * np.arctan(1.0)
    i = np.arange(n, dtype=np.float64)

    def stored(values):
        # Truncation toward zero to 64 bits, low 16 bits kept; NaN and range aside.
        return values.astype(np.int64).astype(np.int16)

    def tone(rate, f, amplitude, phase):
        dt = 1.0 / rate
        p = phase * 0.002777777777777778
        return (
            lambda out: library.sinewave(rate, n, out.ctypes.data, f, amplitude, phase),
            lambda: stored(np.sin(twopi * (i * dt * f + p)) * amplitude),
        )

    def kind(k, rate, amplitude, f0, f1):
        params = np.array([f0, f1], dtype=np.float32)
        dt = 1.0 / rate
        a = float(amplitude)
        g0, g1 = float(params[0]), float(params[1])
        t = i * dt
        if k == 4:
            chain = lambda: stored(np.sin((g1 * t) * twopi) * np.sin((g0 * t) * twopi) * a)
        elif k == 5:
            rise = (g1 - g0) * 0.5 / (n * dt)
            chain = lambda: stored(a * np.sin(((rise * t + g0) * t) * twopi))
        else:
            start = np.log10(g0)
            span = np.log10(g1) - start
            chain = lambda: stored(a * np.sin(((np.power(10.0, start + span * i / n) * (1.0 / 6.0)) * t) * twopi))
        return (lambda out: library.data(k, n, rate, amplitude, params.ctypes.data, out.ctypes.data), chain)

    cases = [
        ("sinewave 1 kHz", tone(44100, 1000.0, 20000.0, 30.0)),
        ("sinewave 440 Hz", tone(44100, 440.0, 20000.0, 30.0)),
        ("peaks 1k at 8k", tone(8000, 1000.0, 1000.0, 0.0)),
        ("peaks fs/4", tone(44100, 11025.0, 32767.0, 0.0)),
        ("product 440 x 3", kind(4, 44100, 20000, 440.0, 3.0)),
        ("linear sweep", kind(5, 44100, 20000, 100.0, 8000.0)),
        ("log sweep", kind(6, 44100, 20000, 100.0, 8000.0)),
    ]
    print(f"{n} samples, best of {rounds}; x = numpy time / library time")
    print(f"{'signal':18} {'numpy ms':>9} {'kelvra ms':>10} {'x':>6}  numpy samples that differ")
    out = np.zeros(n, dtype=np.int16)
    for name, (ours, chain) in cases:
        best_ours = best_numpy = float("inf")
        for _ in range(rounds):
            start = time.perf_counter()
            ours(out)
            best_ours = min(best_ours, time.perf_counter() - start)
            start = time.perf_counter()
            theirs = chain()
            best_numpy = min(best_numpy, time.perf_counter() - start)
        differ = int(np.count_nonzero(theirs != out))
        print(f"{name:18} {best_numpy * 1e3:9.1f} {best_ours * 1e3:10.1f} {best_numpy / best_ours:6.2f}  "
              f"{differ} ({100.0 * differ / n:.2g} %)")


if __name__ == "__main__":
    main()
