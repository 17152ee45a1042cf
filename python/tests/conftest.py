"""Runs the suite against the built library, with ALSA's default device
replaced by the null device so that sound calls run without sound."""
import ctypes
import os
import pathlib
import shutil
import struct
import tempfile

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
BUILT_LIBRARY = REPO / "build" / "native" / "libkelvra.so.0"
# On Linux the library loads this engine from its own folder.
BUILT_ENGINE = REPO / "build" / "native" / "libkelvra-engine.so.0"
PACKAGE_SOURCE = REPO / "python" / "kelvra"

NULL_DEVICE = "pcm.!default { type null }\n"
MISSING_DEVICE = "pcm.!default { type hw card 99 device 0 }\n"

_session_home = None


def file_device(played, captured):
    """Everything played goes to `played`, everything captured comes from `captured` (raw samples)."""
    return ("pcm.!default {\n  type file\n  slave.pcm { type null }\n"
            f'  file "{played}"\n  infile "{captured}"\n  format "raw"\n}}\n')


def _make_home(asoundrc):
    home = tempfile.mkdtemp(prefix="kelvra-python-")
    pathlib.Path(home, ".asoundrc").write_text(asoundrc)
    return home


def pytest_configure(config):
    global _session_home
    os.environ.setdefault("KELVRA_LIBRARY", str(BUILT_LIBRARY))
    # Before the first sound call: ALSA reads the configuration of this HOME
    # once, and the private temporary files go under XDG_RUNTIME_DIR.
    _session_home = _make_home(NULL_DEVICE)
    os.environ["HOME"] = _session_home
    os.environ["XDG_RUNTIME_DIR"] = _session_home


def pytest_unconfigure(config):
    if _session_home:
        shutil.rmtree(_session_home, ignore_errors=True)


@pytest.fixture
def alsa_device():
    """Makes ALSA's default device the one a given configuration describes, for one test."""
    asound = ctypes.CDLL("libasound.so.2")
    saved = os.environ["HOME"]
    homes = []

    def use(asoundrc):
        homes.append(_make_home(asoundrc))
        os.environ["HOME"] = homes[-1]
        # ALSA keeps the configuration it read: drop it so the next open reads this one.
        asound.snd_config_update_free_global()

    yield use
    os.environ["HOME"] = saved
    asound.snd_config_update_free_global()
    for home in homes:
        shutil.rmtree(home, ignore_errors=True)


def ima_adpcm_bytes(blocks, rate=8000):
    """A mono IMA ADPCM file of `blocks` silent 256-byte blocks (505 samples each)."""
    fmt = struct.pack("<HHIIHHHH", 0x11, 1, rate, rate * 256 // 505, 256, 4, 2, 505)
    data = b"\0" * 256 * blocks
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav_bytes(channels, rate, bits, data, data_size=None, format_tag=1):
    """A canonical 44-byte-header WAV file around `data`."""
    frame = channels * bits // 8
    size = len(data) if data_size is None else data_size
    return (b"RIFF" + struct.pack("<I", (size + 36) & 0xFFFFFFFF) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, format_tag, channels, rate, rate * frame, frame, bits) +
            b"data" + struct.pack("<I", size) + data)
