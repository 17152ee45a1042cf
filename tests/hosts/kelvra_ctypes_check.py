"""Calls kelvra through the ctypes declarations of the host guide
(docs/hosts/kelvra_ctypes.py) and checks what comes back.
    kelvra_ctypes_check.py LIBRARY FOLDER"""
import ctypes
import os
import sys
from ctypes import c_float, c_int16, c_int32

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing left beside the guide
sys.path.insert(0, os.path.join(here, "..", "..", "docs", "hosts"))
import kelvra_ctypes  # noqa: E402  (the guide's file, as a host would import it)

passed = failed = 0


def check(what, ok):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAILED:", what)


lib = kelvra_ctypes.load(sys.argv[1])
tone = (c_int16 * 4)()
lib.sinewave(8000, 4, tone, 1000.0, 1000.0, 0.0)
check("sinewave", list(tone) == [0, 707, 1000, 707])
triangle = (c_int16 * 8)()
lib.data(3, 8, 8, 100, (c_float * 2)(1.0, 0.0), triangle)
check("data triangle", list(triangle) == [-100, -50, 0, 50, 100, 50, 0, -50])
noise = (c_int16 * 1)()
lib.data(0, 1, 0, 100, (c_float * 2)(0.0, 0.0), noise)
check("data noise, first sample of a thread", noise[0] == 16)

path = os.path.join(sys.argv[2], "ctypes-host.wav").encode()
right = (c_int16 * 4)(5, -6, 7, -8)
check("savewav16", lib.savewav16(path, 2, 22050, 4, tone, right) == 1)
channels, rate, frames = c_int32(), c_int32(), c_int32()
left_read, right_read = (c_int16 * 4)(), (c_int16 * 4)()
check("openwav", lib.openwav(path, ctypes.byref(channels), ctypes.byref(rate), ctypes.byref(frames), 4,
                             left_read, right_read) == 1)
check("openwav format", (channels.value, rate.value, frames.value) == (2, 22050, 4))
check("openwav samples", list(left_read) == list(tone) and list(right_read) == list(right))
os.remove(path)
check("Recordflie refuses a quote", lib.Recordflie(b'bad"name.wav', 11025, 512) == 0)
status = lib.recording(44100, 0, (c_int16 * 1)())
check("recording status", status == 0 or 3 <= status <= 6)
lib.stopplay()

print("ctypes: %d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
