import pathlib
import struct

import numpy as np
import pytest

import kelvra
from conftest import wav_bytes

RANDOM = np.random.default_rng(7)


def random_samples(shape):
    samples = RANDOM.integers(-32768, 32768, size=shape, dtype=np.int16)
    samples.flat[:2] = (-32768, 32767)
    return samples


@pytest.mark.parametrize("shape, rate", [((1000,), 8000), ((777, 2), 44100), ((0,), 22050), ((0, 2), 8000)])
def test_round_trip(tmp_path, shape, rate):
    path = tmp_path / "round.wav"
    samples = random_samples(shape)
    kelvra.write(path, samples, rate)
    back, back_rate = kelvra.read(path)
    assert back_rate == rate
    assert back.dtype == np.int16
    assert back.shape == shape
    assert np.array_equal(back, samples)


def test_written_file_has_the_canonical_header(tmp_path):
    path = tmp_path / "ten.wav"
    kelvra.write(path, np.arange(10), 8000)
    raw = path.read_bytes()
    assert len(raw) == 64
    assert struct.unpack_from("<IHHIIHH4sI", raw, 16)[1:] == (1, 1, 8000, 16000, 2, 16, b"data", 20)
    assert np.array_equal(np.frombuffer(raw[44:], "<i2"), np.arange(10))


def test_stereo_is_interleaved_left_first(tmp_path):
    path = tmp_path / "stereo.wav"
    kelvra.write(path, np.array([[1, -1], [2, -2], [3, -3]]), 8000)
    assert path.read_bytes()[44:] == bytes.fromhex("0100FFFF0200FEFF0300FDFF")


@pytest.mark.parametrize("samples", [
    np.array([1, 2, 3], np.uint8), np.array([-5, 5], np.int64), [1, 2, 3], np.array([[1, 2]], np.int32),
])
def test_write_accepts_integers_that_fit(tmp_path, samples):
    path = tmp_path / "ints.wav"
    kelvra.write(path, samples, 8000)
    assert np.array_equal(kelvra.read(path)[0], np.asarray(samples))


@pytest.mark.parametrize("samples", [
    np.array([0.0, 1.0]), np.array([True]), np.array([32768]), np.array([-32769]),
    np.array([40000], np.uint16), np.zeros((4, 3), np.int16), np.zeros((4, 1), np.int16),
    np.zeros((2, 2, 2), np.int16), np.int16(5),
])
def test_write_refuses_what_would_not_survive(tmp_path, samples):
    path = tmp_path / "refused.wav"
    with pytest.raises(ValueError):
        kelvra.write(path, samples, 8000)
    assert not path.exists()


@pytest.mark.parametrize("rate, error", [(0, ValueError), (-8000, ValueError), (2**31, ValueError),
                                         (8000.0, TypeError)])
def test_write_refuses_bad_rates(tmp_path, rate, error):
    with pytest.raises(error):
        kelvra.write(tmp_path / "rate.wav", np.zeros(4, np.int16), rate)


def test_paths_of_every_kind(tmp_path):
    samples = np.arange(5, dtype=np.int16)
    for path in (str(tmp_path / "str.wav"), tmp_path / "path.wav", bytes(tmp_path / "bytes.wav")):
        kelvra.write(path, samples, 8000)
        assert np.array_equal(kelvra.read(path)[0], samples)
    with pytest.raises(ValueError):
        kelvra.write(str(tmp_path / "nul\0.wav"), samples, 8000)


def test_eight_bit_samples_are_centred(tmp_path):
    path = tmp_path / "eight.wav"
    path.write_bytes(wav_bytes(1, 8000, 8, bytes([0x00, 0x80, 0xFF])))
    samples, rate = kelvra.read(path)
    assert (samples.tolist(), rate) == ([-128, 0, 127], 8000)


def test_a_placeholder_data_size_reads_what_the_file_holds(tmp_path):
    path = tmp_path / "streamed.wav"
    path.write_bytes(wav_bytes(2, 8000, 16, struct.pack("<6h", 1, -1, 2, -2, 3, -3), data_size=0xFFFFFFFF))
    samples, _ = kelvra.read(path)
    assert samples.tolist() == [[1, -1], [2, -2], [3, -3]]


def test_more_than_two_channels_give_one_sample_per_frame(tmp_path):
    path = tmp_path / "three.wav"
    path.write_bytes(wav_bytes(3, 48000, 16, struct.pack("<12h", *range(12))))
    samples, rate = kelvra.read(path)
    assert (samples.shape, rate) == ((4,), 48000)


@pytest.mark.parametrize("content", [None, b"not a wav file at all, but long enough to hold a header",
                                     wav_bytes(1, 8000, 32, b"\0" * 8, format_tag=3)])
def test_read_failures_raise_with_status(tmp_path, content):
    path = tmp_path / "bad.wav"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.read(path)
    assert isinstance(caught.value, OSError)
    assert (caught.value.function, caught.value.status) == ("openwav", -1)
    assert str(path) in str(caught.value)


def test_write_failure_raises_with_status(tmp_path):
    path = tmp_path / "missing" / "folder.wav"
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.write(path, np.zeros(4, np.int16), 8000)
    assert (caught.value.function, caught.value.status) == ("savewav16", 0)
    assert not path.parent.exists()


def test_errors_survive_pickling():
    import pickle
    error = pickle.loads(pickle.dumps(kelvra.KelvraError("recording", 3)))
    assert (error.function, error.status, str(error)) == ("recording", 3, "recording failed with status 3")
