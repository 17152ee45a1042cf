import errno
import pathlib
import struct

import numpy as np
import pytest

import kelvra
from conftest import ima_adpcm_bytes, wav_bytes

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


@pytest.mark.parametrize("dtype", ["int16", "float32", "float64"])
@pytest.mark.parametrize("shape", [(1000,), (777, 2), (0, 2)])
def test_round_trip_per_dtype(tmp_path, dtype, shape):
    path = tmp_path / "round.wav"
    stored = random_samples(shape)
    kelvra.write(path, stored, 8000)
    samples, _ = kelvra.read(path, dtype=dtype)
    assert (samples.dtype, samples.shape) == (np.dtype(dtype), shape)
    expected = stored if dtype == "int16" else (stored / 32767.0).astype(dtype)
    assert np.array_equal(samples, expected)
    # What was read, written again, gives the same file.
    kelvra.write(tmp_path / "again.wav", samples, 8000)
    assert (tmp_path / "again.wav").read_bytes() == path.read_bytes()


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_floats_are_scaled_rounded_and_clipped(tmp_path, dtype):
    path = tmp_path / "floats.wav"
    values = np.array([0.0, 1.0, -1.0, 0.5, -0.5, 1.5, -1.5, np.inf, 1 / 32767 * 2.5], dtype)
    kelvra.write(path, np.column_stack((values, -values)), 8000)
    samples, _ = kelvra.read(path)
    # 0.5 * 32767 = 16383.5 rounds to the even 16384; 2.5 to 2.
    assert samples[:, 0].tolist() == [0, 32767, -32767, 16384, -16384, 32767, -32768, 32767, 2]
    assert samples[:, 1].tolist() == [0, -32767, 32767, -16384, 16384, -32768, 32767, -32768, -2]


def _half_scale(bits):
    """A mono file of bits-per-sample whose one sample is +1/2 of full scale, and one at -1."""
    if bits == 8:
        return bytes([128 + 64, 0])
    width = bits // 8
    return b"".join(value.to_bytes(width, "little", signed=True) for value in (1 << (bits - 2), -(1 << (bits - 1))))


@pytest.mark.parametrize("bits", [8, 16, 24, 32])
def test_floats_have_one_full_scale_for_every_bit_depth(tmp_path, bits):
    path = tmp_path / f"{bits}.wav"
    path.write_bytes(wav_bytes(1, 8000, bits, _half_scale(bits)))
    samples, _ = kelvra.read(path, dtype="float64")
    assert samples.tolist() == [16384 / 32767, -32768 / 32767]
    assert kelvra.read(path, dtype="float32")[0].tolist() == np.float32(samples).tolist()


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
    np.array([True]), np.array([32768]), np.array([-32769]),
    np.array([40000], np.uint16), np.zeros((4, 3), np.int16), np.zeros((4, 1), np.int16),
    np.zeros((2, 2, 2), np.int16), np.int16(5),
])
def test_write_refuses_what_would_not_survive(tmp_path, samples):
    path = tmp_path / "refused.wav"
    with pytest.raises(ValueError):
        kelvra.write(path, samples, 8000)
    assert not path.exists()


def test_paths_of_every_kind(tmp_path):
    samples = np.arange(5, dtype=np.int16)
    for path in (str(tmp_path / "str.wav"), tmp_path / "path.wav", bytes(tmp_path / "bytes.wav")):
        kelvra.write(path, samples, 8000)
        assert np.array_equal(kelvra.read(path)[0], samples)
    with pytest.raises(ValueError):
        kelvra.write(str(tmp_path / "nul\0.wav"), samples, 8000)


def test_eight_bit_samples_are_centred_and_scale_by_256(tmp_path):
    path = tmp_path / "eight.wav"
    path.write_bytes(wav_bytes(1, 8000, 8, bytes([0x00, 0x80, 0xFF])))
    samples, rate = kelvra.read(path)
    assert (samples.tolist(), rate) == ([-128, 0, 127], 8000)
    # The scaling the docstring shows keeps int16 and reaches the 16-bit range.
    scaled = samples * 256
    assert (scaled.dtype, scaled.tolist()) == (np.int16, [-32768, 0, 32512])


def test_a_placeholder_data_size_reads_what_the_file_holds(tmp_path):
    path = tmp_path / "streamed.wav"
    path.write_bytes(wav_bytes(2, 8000, 16, struct.pack("<6h", 1, -1, 2, -2, 3, -3), data_size=0xFFFFFFFF))
    samples, _ = kelvra.read(path)
    assert samples.tolist() == [[1, -1], [2, -2], [3, -3]]


def test_more_than_two_channels_give_the_first_with_a_word(tmp_path):
    path = tmp_path / "three.wav"
    path.write_bytes(wav_bytes(3, 48000, 16, struct.pack("<12h", *range(12))))
    assert kelvra.info(path) == (3, 48000, 16, "16-bit integer PCM", 24 / (48000 * 6))
    with pytest.warns(UserWarning, match="3 channels"):
        samples, rate = kelvra.read(path)
    assert (samples.tolist(), rate) == ([0, 3, 6, 9], 48000)


def _extensible_float():
    fmt = struct.pack("<HHIIHHHHI", 0xFFFE, 1, 8000, 32000, 4, 32, 22, 32, 4) + struct.pack("<H", 3) + bytes(14)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 8) + bytes(8)
    return b"RIFF" + struct.pack("<I", len(body)) + body


# What read() says of each file it cannot read: the words its message must hold.
REFUSED_FILES = [
    ("text", b"not a wav file at all, but long enough to hold a header", "not a WAV file"),
    ("float", wav_bytes(1, 8000, 32, b"\0" * 8, format_tag=3), "32-bit floating-point WAV file"),
    ("extensible float", _extensible_float(), "32-bit floating-point WAV file"),
    ("a-law", wav_bytes(1, 8000, 8, b"\0" * 8, format_tag=6), "A-law WAV file"),
    ("mu-law", wav_bytes(1, 8000, 8, b"\0" * 8, format_tag=7), "mu-law WAV file"),
    ("ima adpcm", ima_adpcm_bytes(2), "IMA ADPCM WAV file"),
    ("flac", b"fLaC\0\0\0\x22" + bytes(64), "FLAC file"),
    ("aiff", b"FORM\0\0\0\x40AIFFCOMM" + bytes(64), "AIFF file"),
]


@pytest.mark.parametrize("content, words", [case[1:] for case in REFUSED_FILES], ids=[c[0] for c in REFUSED_FILES])
def test_a_file_read_cannot_take_is_named(tmp_path, content, words):
    path = tmp_path / "bad.wav"
    path.write_bytes(content)
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.read(path)
    assert (caught.value.function, caught.value.status) == ("openwav", -1)
    assert str(path) in str(caught.value)
    assert words in str(caught.value)


def test_a_file_that_cannot_be_opened_raises_as_open_does(tmp_path):
    missing = tmp_path / "missing.wav"
    with pytest.raises(FileNotFoundError) as caught:
        kelvra.read(missing)
    assert (caught.value.errno, caught.value.filename) == (errno.ENOENT, str(missing))
    with pytest.raises(IsADirectoryError):
        kelvra.read(tmp_path)


def test_integer_pcm_wider_than_32_bits_is_refused_not_zeroed(tmp_path):
    path = tmp_path / "wide.wav"
    path.write_bytes(wav_bytes(1, 8000, 64, bytes(range(1, 65))))
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.read(path)
    assert (caught.value.function, caught.value.status) == ("openwav", 1)
    assert "64-bit integer PCM" in str(caught.value)


def test_info_reads_what_read_refuses(tmp_path):
    path = tmp_path / "ima.wav"
    path.write_bytes(ima_adpcm_bytes(4))
    info = kelvra.info(path)
    assert (info.channels, info.rate, info.format) == (1, 8000, "IMA ADPCM")
    assert info.seconds == pytest.approx(4 * 505 / 8000, rel=0.01)
    (tmp_path / "text.wav").write_bytes(b"just some text, long enough")
    with pytest.raises(ValueError, match="not a WAV file"):
        kelvra.info(tmp_path / "text.wav")


def test_write_failure_raises_with_status(tmp_path):
    # A name the system refuses though its folder is there.
    path = tmp_path / ("x" * 300 + ".wav")
    with pytest.raises(kelvra.KelvraError) as caught:
        kelvra.write(path, np.zeros(4, np.int16), 8000)
    assert (caught.value.function, caught.value.status) == ("savewav16", 0)


def test_errors_survive_pickling():
    import pickle
    error = pickle.loads(pickle.dumps(kelvra.KelvraError("recording", 3)))
    assert (error.function, error.status, str(error)) == ("recording", 3, "recording failed with status 3")
