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


# The first bytes of each format the pictures take by extension.
PICTURE_STARTS = {"png": PNG_SIGNATURE, "svg": b"<?xml", "pdf": b"%PDF"}


@pytest.mark.parametrize("extension", sorted(PICTURE_STARTS))
def test_a_picture_of_any_array_follows_the_extension(tmp_path, extension):
    pytest.importorskip("matplotlib")
    from kelvra.plot import draw_kinds, waveform
    stereo = np.column_stack((np.sin(np.arange(4000) / 5.0), kelvra.sine(8000, 4000, 300.0, 9000)))
    figure = waveform(stereo.astype(np.float32), 8000, tmp_path / f"sound.{extension.upper()}")
    assert len(figure.axes) >= 3  # the waveform and a spectrogram per channel
    assert (tmp_path / f"sound.{extension.upper()}").read_bytes().startswith(PICTURE_STARTS[extension])
    draw_kinds(tmp_path / f"kinds.{extension}", rate=4000, seconds=0.2)
    assert (tmp_path / f"kinds.{extension}").read_bytes().startswith(PICTURE_STARTS[extension])


@pytest.mark.parametrize("call", [
    lambda plot, path: plot.waveform(np.zeros(100), 0),
    lambda plot, path: plot.waveform(np.zeros(100), -8000),
    lambda plot, path: plot.waveform(np.zeros(100), 8000, path / "sound.jpg"),
    lambda plot, path: plot.waveform(np.zeros(100), 8000, path / "sound"),
    lambda plot, path: plot.waveform(np.zeros(0), 8000),
    lambda plot, path: plot.waveform(np.zeros((2, 100)), 8000),
    lambda plot, path: plot.waveform(np.zeros((10, 2, 2)), 8000),
    lambda plot, path: plot.waveform(np.array([0.0, np.nan, 0.0]), 8000),
    lambda plot, path: plot.waveform(np.array(["a", "b"]), 8000),
    lambda plot, path: plot.draw_kinds(path / "kinds.png", rate=0),
    lambda plot, path: plot.draw_kinds(path / "kinds.png", seconds=0.0),
    lambda plot, path: plot.draw_kinds(path / "kinds.gif"),
], ids=["rate 0", "negative rate", "jpg", "no extension", "empty", "channels first", "3-D", "NaN", "text",
        "kinds rate 0", "kinds no time", "kinds gif"])
def test_pictures_refuse_bad_arguments(tmp_path, call):
    import kelvra.plot
    with pytest.raises(ValueError):
        call(kelvra.plot, tmp_path)
    assert list(tmp_path.iterdir()) == []


def test_plot_imports_without_matplotlib_and_says_so_on_use():
    code = ("import sys; sys.modules['matplotlib'] = None\n"
            "import kelvra.plot, numpy as np\n"
            "try:\n    kelvra.plot.waveform(np.zeros(100), 8000)\n"
            "except ImportError as error:\n    print(error)\n")
    result = subprocess.run([sys.executable, "-c", code], env=PACKAGE_ENV, capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr
    assert "kelvra.plot needs matplotlib" in result.stdout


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
