"""tone_ctypes.py: a whole host program over kelvra_ctypes.py, beside it.

It writes one second of 440 Hz, plays it once and waits for it: the sound
plays in the background and ends with the process.

    python3 tone_ctypes.py [LIBRARY]

LIBRARY defaults to kelvra.dll beside this file on Windows (Python does not
search the current folder for DLLs) and to libkelvra.so.0 elsewhere.
"""
import ctypes
import os
import sys
import time

from kelvra_ctypes import load

if len(sys.argv) > 1:
    path = sys.argv[1]
elif sys.platform == "win32":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kelvra.dll")
else:
    path = "libkelvra.so.0"
lib = load(path)
tone = (ctypes.c_int16 * 22050)()
lib.sinewave(22050, len(tone), tone, 440.0, 8000.0, 0.0)
if lib.savewav16(b"tone.wav", 1, 22050, len(tone), tone, tone) != 1:
    sys.exit("tone.wav cannot be written")
if lib.Playfile(b"tone.wav", 1) == 0:
    print("no sound device, or the sound service refused")
else:
    time.sleep(1.1)  # the second of sound, and a margin
    lib.stopplay()
    print("played tone.wav")
