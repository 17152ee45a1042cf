"""Playback and capture through ALSA's null and file devices, which keep no time."""
import time

import numpy as np
import pytest

import kelvra
from conftest import MISSING_DEVICE, file_device

RATE = 8000


@pytest.fixture
def tone_file(tmp_path):
    path = tmp_path / "tone.wav"
    kelvra.write(path, kelvra.sine(RATE, RATE // 10, 440.0, 8000.0), RATE)
    return path


def test_file_plays_once_and_loops(tone_file):
    assert kelvra.play(tone_file) != 0
    assert kelvra.play(str(tone_file), loop=True) != 0
    assert kelvra.stop() == 1


def test_file_that_cannot_play_raises(tmp_path):
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.play(tmp_path / "absent.wav")
    assert (caught.value.function, caught.value.status) == ("Playfile", 0)


def test_missing_device_refuses_the_file(tone_file, alsa_device):
    alsa_device(MISSING_DEVICE)
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.play(tone_file)
    assert caught.value.status == 0


@pytest.mark.parametrize("shape", [(800,), (800, 2)])
def test_arrays_return_the_status_of_the_last_step(fresh_temp_folder, shape):
    samples = np.zeros(shape, np.int16)
    # The temporary files alternate: first nothing to clear (-1), then the
    # player's result for the second file (1), then the second file cleared (0).
    assert [kelvra.play(samples, RATE) for _ in range(3)] == [-1, 1, 0]
    assert kelvra.stop() == 1


def test_arrays_play_what_they_hold(tmp_path, fresh_temp_folder, alsa_device):
    played = tmp_path / "played.raw"
    alsa_device(file_device(played, tmp_path / "nothing.raw"))
    left = kelvra.signal("square", 400, RATE, 1000, 100.0)
    right = kelvra.sine(RATE, 400, 300.0, 2000.0)
    kelvra.play(np.column_stack((left, right)), RATE, wait=True)
    deadline = time.monotonic() + 5.0
    while (not played.exists() or played.stat().st_size < 1600) and time.monotonic() < deadline:
        time.sleep(0.01)
    kelvra.stop()
    frames = np.frombuffer(played.read_bytes(), "<i2").reshape(-1, 2)
    assert np.array_equal(frames[:400, 0], left)
    assert np.array_equal(frames[:400, 1], right)


def _size(path):
    return path.stat().st_size if path.exists() else 0


def _wait_for_size(path, size, seconds=5.0):
    deadline = time.monotonic() + seconds
    while _size(path) < size and time.monotonic() < deadline:
        time.sleep(0.005)


@pytest.mark.parametrize("as_path", [True, False])
def test_once_plays_one_pass_and_loop_repeats_until_stopped(tmp_path, fresh_temp_folder, alsa_device, as_path):
    played = tmp_path / "played.raw"
    alsa_device(file_device(played, tmp_path / "nothing.raw"))
    tone = kelvra.sine(RATE, 500, 440.0, 8000.0)
    kelvra.write(tmp_path / "tone.wav", tone, RATE)
    sound, rate = (tmp_path / "tone.wav", None) if as_path else (tone, RATE)
    one_pass = 2 * len(tone)

    kelvra.play(sound, rate)
    _wait_for_size(played, one_pass)
    time.sleep(0.1)
    assert _size(played) == one_pass
    kelvra.stop()

    played.unlink()
    kelvra.play(sound, rate, loop=True)
    _wait_for_size(played, 3 * one_pass)
    kelvra.stop()
    stopped_at = _size(played)
    assert stopped_at >= 3 * one_pass
    time.sleep(0.1)
    assert _size(played) == stopped_at


def test_wait_lasts_the_sound(tone_file):
    start = time.monotonic()
    kelvra.play(tone_file, wait=True)
    kelvra.play(np.zeros(RATE // 5, np.int16), RATE, wait=True)
    assert time.monotonic() - start >= 0.1 + 0.2 - 0.01
    kelvra.stop()


@pytest.mark.parametrize("call", [
    lambda path: kelvra.play(path, loop=True, wait=True),
    lambda path: kelvra.play(path, rate=RATE),
    lambda path: kelvra.play(np.zeros(8, np.int16)),
    lambda path: kelvra.play(np.zeros(8, np.int16), 0),
    lambda path: kelvra.play(np.zeros(8), RATE),
])
def test_play_refuses_inconsistent_requests(tone_file, call):
    with pytest.raises(ValueError):
        call(tone_file)


def test_record_returns_the_input_after_the_lead_in(tmp_path, alsa_device):
    captured = np.arange(4000, dtype=np.int16) * 13 + 1
    (tmp_path / "captured.raw").write_bytes(captured.astype("<i2").tobytes())
    alsa_device(file_device(tmp_path / "played.raw", tmp_path / "captured.raw"))
    samples = kelvra.record(RATE, 1536)
    assert samples.dtype == np.int16
    assert np.array_equal(samples, captured[512:2048])
    assert kelvra.record(44100, 100).tolist() == captured[512:612].tolist()
    assert kelvra.record(count=0).shape == (0,)


@pytest.mark.parametrize("rate, count", [(RATE, 1537), (RATE, -1), (0, 10), (-1, 10)])
def test_record_refuses_what_it_cannot_fill(rate, count):
    with pytest.raises(ValueError):
        kelvra.record(rate, count)


def test_record_failure_raises_the_code(alsa_device):
    alsa_device(MISSING_DEVICE)
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.record(RATE, 10)
    assert (caught.value.function, caught.value.status) == ("recording", 3)


def test_record_file_saves_the_input(tmp_path, alsa_device, monkeypatch):
    captured = np.arange(3000, dtype=np.int16) * 7 - 5000
    (tmp_path / "captured.raw").write_bytes(captured.astype("<i2").tobytes())
    alsa_device(file_device(tmp_path / "played.raw", tmp_path / "captured.raw"))
    monkeypatch.chdir(tmp_path)
    target = tmp_path / "with blank.wav"
    assert kelvra.record_file(target, RATE, 512) is None
    samples, rate = kelvra.read(target)
    assert (samples.ndim, rate) == (1, RATE)
    assert np.array_equal(samples[:3000], captured)
    assert (tmp_path / "temp.wav").stat().st_size == 44


def test_record_file_failure_raises(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.record_file(tmp_path / 'quote".wav')
    assert (caught.value.function, caught.value.status) == ("Recordflie", 0)
