"""One table over the rules every function applies to its arguments, before any library call."""
import errno
import os

import numpy as np
import pytest

import kelvra

SOUND = np.zeros(8, np.int16)

# (what is asked, the call, the error it raises)
REFUSED = [
    ("sine rate 0", lambda: kelvra.sine(0, 8, 440.0, 100), ValueError),
    ("sine negative rate", lambda: kelvra.sine(-8000, 8, 440.0, 100), ValueError),
    ("signal rate 0", lambda: kelvra.signal("square", 8, 0, 100, 4.0), ValueError),
    ("signal negative rate", lambda: kelvra.signal("noise", 8, -1, 100), ValueError),
    ("write rate 0", lambda: kelvra.write("never.wav", SOUND, 0), ValueError),
    ("write float rate", lambda: kelvra.write("never.wav", SOUND, 8000.0), TypeError),
    ("play rate 0", lambda: kelvra.play(SOUND, 0), ValueError),
    ("play negative rate", lambda: kelvra.play(SOUND, -8000), ValueError),
    ("record rate 0", lambda: kelvra.record(0, 10), ValueError),
    ("record rate 1", lambda: kelvra.record(1, 10), ValueError),
    ("record rate below devices", lambda: kelvra.record(7999, 10), ValueError),
    ("record rate above devices", lambda: kelvra.record(192001, 10), ValueError),
    ("record count past the capture", lambda: kelvra.record(8000, 1537), ValueError),
    ("record negative count", lambda: kelvra.record(8000, -1), ValueError),
    ("record_file rate replaced", lambda: kelvra.record_file("never.wav", 4999), ValueError),
    ("record_file rate above", lambda: kelvra.record_file("never.wav", 44101), ValueError),
    ("record_file samples replaced", lambda: kelvra.record_file("never.wav", 8000, 511), ValueError),
    ("record_file samples above", lambda: kelvra.record_file("never.wav", 48000, 4410), ValueError),
    ("sine fractional amplitude", lambda: kelvra.sine(8000, 8, 440.0, 8000.5), ValueError),
    ("signal fractional amplitude", lambda: kelvra.signal("sine", 8, 8000, 8000.5, 440.0), ValueError),
    ("sine NaN amplitude", lambda: kelvra.sine(8000, 8, 440.0, float("nan")), ValueError),
    ("signal infinite amplitude", lambda: kelvra.signal("sine", 8, 8000, float("inf"), 440.0), ValueError),
    ("sine amplitude past 32 bits", lambda: kelvra.sine(8000, 8, 440.0, 2.0**31), ValueError),
    ("signal amplitude past 32 bits", lambda: kelvra.signal("sine", 8, 8000, 2**31, 440.0), ValueError),
    ("sine bool amplitude", lambda: kelvra.sine(8000, 8, 440.0, True), TypeError),
    ("signal text amplitude", lambda: kelvra.signal("sine", 8, 8000, "8000", 440.0), TypeError),
    ("sine rate past 32 bits", lambda: kelvra.sine(2**31, 8, 440.0, 100), ValueError),
    ("signal count of 2**31", lambda: kelvra.signal("sine", 2**31, 8000, 100, 440.0), ValueError),
    ("play positional loop", lambda: kelvra.play(SOUND, 8000, True), TypeError),
    ("write NaN", lambda: kelvra.write("never.wav", np.array([0.0, np.nan]), 8000), ValueError),
    ("write complex", lambda: kelvra.write("never.wav", np.zeros(4, complex), 8000), ValueError),
    ("read unknown dtype", lambda: kelvra.read("never.wav", dtype="int32"), ValueError),
    ("read dtype None", lambda: kelvra.read("never.wav", dtype=None), ValueError),
]


@pytest.mark.parametrize("call, error", [case[1:] for case in REFUSED], ids=[case[0] for case in REFUSED])
def test_refused_before_the_call(tmp_path, monkeypatch, call, error):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error):
        call()
    assert list(tmp_path.iterdir()) == []


def test_record_file_names_the_range_it_keeps(tmp_path):
    with pytest.raises(ValueError, match="5000..44100"):
        kelvra.record_file(tmp_path / "take.wav", 48000, 4410)
    with pytest.raises(ValueError, match="512..64535"):
        kelvra.record_file(tmp_path / "take.wav", 44100, 70000)


@pytest.mark.parametrize("make", [
    lambda amplitude: kelvra.sine(8000, 16, 440.0, amplitude),
    lambda amplitude: kelvra.signal("triangle", 16, 8000, amplitude, 440.0),
], ids=["sine", "signal"])
def test_whole_number_amplitudes_of_any_type_agree(make):
    expected = make(8000)
    for amplitude in (8000.0, np.float32(8000.0), np.int64(8000)):
        assert np.array_equal(make(amplitude), expected)


# A target that cannot be created: its path under tmp_path, and the error with its errno.
TARGETS = [
    ("missing folder", "no-such-dir/x.wav", FileNotFoundError, errno.ENOENT),
    ("a directory", "folder", IsADirectoryError, errno.EISDIR),
    ("under a file", "file.txt/x.wav", NotADirectoryError, errno.ENOTDIR),
]
WRITERS = [
    ("write", lambda path: kelvra.write(path, SOUND, 8000)),
    ("record_file", lambda path: kelvra.record_file(path, 8000, 512)),
]


@pytest.mark.parametrize("writer", [w[1] for w in WRITERS], ids=[w[0] for w in WRITERS])
@pytest.mark.parametrize("name, error, code", [t[1:] for t in TARGETS], ids=[t[0] for t in TARGETS])
def test_a_target_that_cannot_be_created_raises_as_open_does(tmp_path, monkeypatch, writer, name, error, code):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "folder").mkdir()
    (tmp_path / "file.txt").write_text("")
    path = tmp_path / name
    with pytest.raises(error) as caught:
        writer(path)
    assert (caught.value.errno, caught.value.filename) == (code, str(path))
    assert not (tmp_path / "temp.wav").exists()  # refused before recording began


@pytest.mark.parametrize("writer", [w[1] for w in WRITERS], ids=[w[0] for w in WRITERS])
def test_a_folder_that_cannot_be_written_raises_permission_error(tmp_path, monkeypatch, writer):
    # Asked of the system, so that it holds for root too, who may write anywhere.
    real_access = os.access
    monkeypatch.setattr(os, "access", lambda path, mode, **kw: False if os.fspath(path) == str(tmp_path)
                        else real_access(path, mode, **kw))
    with pytest.raises(PermissionError) as caught:
        writer(tmp_path / "x.wav")
    assert (caught.value.errno, caught.value.filename) == (errno.EACCES, str(tmp_path / "x.wav"))
