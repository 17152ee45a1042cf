import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import kelvra
from kelvra.demo import file_name

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# The demo runs from the package these tests import: the source tree's, or an installed one.
PACKAGE_ENV = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(kelvra.__file__)))


def test_kinds_picture(tmp_path):
    image = pytest.importorskip("matplotlib.image")
    from kelvra.plot import draw_kinds
    path = tmp_path / "kinds.png"
    draw_kinds(path)
    assert path.read_bytes()[:8] == PNG_SIGNATURE
    pixels = image.imread(path)
    assert pixels.shape[:2] == (800, 960)
    assert pixels[..., :3].std() > 0.05  # drawn, not blank


def test_demo_writes_every_signal_and_reads_it_back(tmp_path):
    out = tmp_path / "out"
    result = subprocess.run([sys.executable, "-m", "kelvra.demo", str(out)], cwd=tmp_path, env=PACKAGE_ENV,
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "READ BACK DIFFERENT" not in result.stdout
    from kelvra.plot import SHOWN_PARAMS
    for number, kind in enumerate(kelvra.KINDS):
        # The demo computes each signal once, on its main thread, in this order.
        expected = []
        thread = threading.Thread(target=lambda k=kind: expected.append(
            kelvra.signal(k, 22050, 22050, 8000, *SHOWN_PARAMS[k])))
        thread.start()
        thread.join()
        samples, rate = kelvra.read(out / file_name(number, kind))
        assert rate == 22050
        assert np.array_equal(samples, expected[0]), kind
    tone, _ = kelvra.read(out / "tone.wav")
    assert np.array_equal(tone, kelvra.sine(22050, 22050, 440.0, 12000.0))
    assert kelvra.read(out / "stereo-tone.wav")[0].shape == (22050, 2)
    assert "stop: 1" in result.stdout
    assert f"files written to {out}" in result.stdout
    # The C demo host's names.
    assert (out / "5-linear-sweep.wav").is_file() and (out / "6-log-sweep.wav").is_file()


@pytest.mark.parametrize("args, status, stream", [([], 2, "stderr"), (["--help"], 0, "stdout"),
                                                  (["a", "b"], 2, "stderr")])
def test_demo_wants_one_folder_and_makes_none_otherwise(tmp_path, args, status, stream):
    result = subprocess.run([sys.executable, "-m", "kelvra.demo", *args], cwd=tmp_path,
                            env=PACKAGE_ENV,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == status
    assert "usage" in getattr(result, stream)
    assert list(tmp_path.iterdir()) == []
