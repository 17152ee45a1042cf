import threading

import numpy as np
import pytest

import kelvra


def on_fresh_thread(function, *args):
    result = []
    thread = threading.Thread(target=lambda: result.append(function(*args)))
    thread.start()
    thread.join()
    return result[0]


@pytest.mark.parametrize("amplitude, phase, expected", [
    (1000, 0.0, [0, 707, 1000, 707]),
    (-1000, 0.0, [0, -707, -1000, -707]),   # truncation toward zero
    (1000, 90.0, [1000, 707, 0, -707]),
    (40000, 90.0, [-25536, 28284, 0, -28284]),  # low 16 bits, no clipping
])
def test_sine_samples(amplitude, phase, expected):
    samples = kelvra.sine(8000, 4, 1000.0, amplitude, phase)
    assert samples.dtype == np.int16
    assert samples.tolist() == expected


def test_sine_counts():
    assert kelvra.sine(8000, 0, 1000.0, 1000.0).shape == (0,)
    assert kelvra.sine(8000, 12345, 1000.0, 1000.0).shape == (12345,)
    with pytest.raises(ValueError):
        kelvra.sine(8000, -1, 1000.0, 1000.0)


@pytest.mark.parametrize("kind, p0, expected", [
    ("square", 1.0, [100, 100, 100, 100, -100, -100, -100, -100]),
    ("triangle", 1.0, [-100, -50, 0, 50, 100, 50, 0, -50]),
])
def test_periodic_kinds(kind, p0, expected):
    assert kelvra.signal(kind, 8, 8, 100, p0).tolist() == expected


def test_second_parameter_reaches_the_library():
    # The sine kind's phase is its second parameter.
    assert kelvra.signal("sine", 4, 8000, 1000, 1000.0, 90.0).tolist() == [1000, 707, 0, -707]


def test_noise_starts_the_same_on_every_new_thread():
    first = on_fresh_thread(kelvra.signal, "noise", 1000, 8000, 100)
    assert first[0] == 16
    assert np.array_equal(on_fresh_thread(kelvra.signal, "noise", 1000, 8000, 100), first)


def test_noise_continues_on_one_thread():
    def twice():
        return kelvra.signal("noise", 1, 8000, 100), kelvra.signal("noise", 1, 8000, 100)
    first, second = on_fresh_thread(twice)
    assert first[0] == 16
    assert second[0] != 16


@pytest.mark.parametrize("number, name", list(enumerate(kelvra.KINDS)))
def test_kinds_by_name_equal_kinds_by_number(number, name):
    args = (2000, 16000, 8000, 300.0, 3000.0)
    by_name = on_fresh_thread(kelvra.signal, name, *args)
    by_number = on_fresh_thread(kelvra.signal, number, *args)
    assert by_name.shape == (2000,)
    assert np.any(by_name != 0)
    assert np.array_equal(by_name, by_number)


def test_kinds_differ_from_each_other():
    signals = {tuple(on_fresh_thread(kelvra.signal, kind, 200, 16000, 8000, 300.0, 3000.0))
               for kind in kelvra.KINDS}
    assert len(signals) == len(kelvra.KINDS)


@pytest.mark.parametrize("kind, error", [
    ("sawtooth", ValueError), (7, ValueError), (-1, ValueError), (True, TypeError), (1.0, TypeError),
])
def test_unknown_kinds_are_refused(kind, error):
    with pytest.raises(error):
        kelvra.signal(kind, 8, 8000, 100)


def test_out_of_range_integers_are_refused():
    with pytest.raises(ValueError):
        kelvra.signal("sine", 8, 8000, 2**31, 440.0)
    with pytest.raises(ValueError):
        kelvra.sine(2**31, 8, 440.0, 100.0)
