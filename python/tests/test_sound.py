"""Playback and capture through ALSA's null and file devices, which keep no time."""
import time

import numpy as np
import pytest

import kelvra
from conftest import MISSING_DEVICE, file_device, ima_adpcm_bytes, wav_bytes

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


def test_file_that_cannot_play_raises_with_its_reason(tmp_path):
    with pytest.raises(FileNotFoundError):
        kelvra.play(tmp_path / "absent.wav")
    (tmp_path / "text.wav").write_bytes(b"some text that is no sound file at all")
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.play(tmp_path / "text.wav")
    assert (caught.value.function, caught.value.status) == ("Playfile", 0)
    assert "not a WAV file" in str(caught.value)


@pytest.mark.parametrize("as_path", [True, False])
def test_missing_device_raises_naming_the_cause(tone_file, alsa_device, as_path):
    alsa_device(MISSING_DEVICE)
    with pytest.raises(kelvra.KelvraError) as caught:
        if as_path:
            kelvra.play(tone_file)
        else:
            kelvra.play(np.zeros(80, np.int16), RATE, wait=True)
    assert (caught.value.function, caught.value.status) == ("Playfile", 0)
    assert "no sound device, or the sound server refused" in str(caught.value)


@pytest.mark.parametrize("shape", [(800,), (800, 2)])
def test_arrays_return_the_players_result(shape):
    samples = np.zeros(shape, np.int16)
    assert [kelvra.play(samples, RATE) for _ in range(3)] == [1, 1, 1]
    assert kelvra.stop() == 1


def test_arrays_play_what_they_hold(tmp_path, alsa_device):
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
def test_once_plays_one_pass_and_loop_repeats_until_stopped(tmp_path, alsa_device, as_path):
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
    kelvra.play(np.zeros((RATE // 5, 2), np.float32), RATE)
    kelvra.wait()
    assert time.monotonic() - start >= 0.1 + 0.2 + 0.2 - 0.01
    kelvra.stop()


@pytest.mark.parametrize("end", [lambda: kelvra.stop(), lambda: kelvra.play(np.zeros(8, np.int16), RATE, loop=True)],
                         ids=["stopped", "replaced by a loop"])
def test_wait_returns_at_once_for_nothing_or_a_loop(end):
    kelvra.play(np.zeros(10 * RATE, np.int16), RATE)
    end()
    start = time.monotonic()
    kelvra.wait()
    assert time.monotonic() - start < 1.0  # not the ten seconds of the sound replaced
    kelvra.stop()


# Files the player takes and read() does not, each 0.1 s long by its header.
@pytest.mark.parametrize("content", [
    wav_bytes(1, RATE, 32, bytes(4 * RATE // 10), format_tag=3),
    wav_bytes(2, RATE, 8, bytes(2 * RATE // 10), format_tag=6),
    wav_bytes(1, RATE, 8, bytes(RATE // 10), format_tag=7),
], ids=["float", "a-law", "mu-law"])
def test_wait_takes_the_length_from_the_header(tmp_path, content):
    path = tmp_path / "sound.wav"
    path.write_bytes(content)
    start = time.monotonic()
    assert kelvra.play(path, wait=True) != 0
    assert time.monotonic() - start >= 0.1 - 0.01
    kelvra.stop()


def test_wait_for_a_compressed_file(tmp_path):
    path = tmp_path / "ima.wav"
    path.write_bytes(ima_adpcm_bytes(2))  # 1010 samples at 8000 Hz
    start = time.monotonic()
    assert kelvra.play(path, wait=True) != 0
    assert time.monotonic() - start >= 1010 / RATE - 0.01
    kelvra.stop()


@pytest.mark.parametrize("call", [
    lambda path: kelvra.play(path, loop=True, wait=True),
    lambda path: kelvra.play(path, rate=RATE),
    lambda path: kelvra.play(np.zeros(8, np.int16)),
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


def test_record_failure_raises_the_code_and_cause(alsa_device):
    alsa_device(MISSING_DEVICE)
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.record(RATE, 10)
    assert (caught.value.function, caught.value.status) == ("recording", 3)
    assert "no sound device" in str(caught.value)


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
