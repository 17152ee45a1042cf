"""Sound through a private sound server: Ctrl-C during the blocking calls, in a child process, where
what reaches the server's output monitor shows whether the sound was cut; and a rate the server refuses.

The server comes from the stage (scripts/stage-python.sh), named by
KELVRA_TEST_PULSE_SERVER, KELVRA_TEST_OUTPUT_MONITOR and
KELVRA_TEST_SERVER_PIDS; without it these tests are skipped, unless
KELVRA_TEST_REQUIRE_REAL_SOUND says the server must be there.
"""
import os
import select
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import kelvra

SERVER = os.environ.get("KELVRA_TEST_PULSE_SERVER", "")
MONITOR = os.environ.get("KELVRA_TEST_OUTPUT_MONITOR", "")
SERVER_PIDS = os.environ.get("KELVRA_TEST_SERVER_PIDS", "")
MONITOR_RATE = 44100
WINDOW = MONITOR_RATE // 10  # 100 ms

if not (SERVER and MONITOR and SERVER_PIDS):
    if os.environ.get("KELVRA_TEST_REQUIRE_REAL_SOUND"):
        raise RuntimeError("a private sound server is required: KELVRA_TEST_PULSE_SERVER and the rest are unset")
    pytest.skip("no private sound server (run scripts/stage-python.sh)", allow_module_level=True)

# The child reports each step on its own line; after an interrupt it stays
# alive, so a sound it failed to stop goes on playing where the monitor hears it.
CHILD = """
import sys, time
import kelvra
kelvra.sine(8000, 4, 1000.0, 1000)  # loads the library
call = {call}
print("ready", flush=True)
try:
    call()
    print("returned", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
    time.sleep({linger})
"""


@pytest.fixture
def server_env(tmp_path):
    """The environment of a child whose ALSA default device is the private server."""
    home = tmp_path / "home"
    home.mkdir()
    (home / ".asoundrc").write_text("pcm.!default { type pulse }\nctl.!default { type pulse }\n")
    package_parent = os.path.dirname(os.path.dirname(kelvra.__file__))
    return dict(os.environ, HOME=str(home), XDG_RUNTIME_DIR=str(home), PULSE_SERVER=SERVER,
                PYTHONPATH=package_parent, PYTHONDONTWRITEBYTECODE="1")


def _line(child, seconds):
    """The child's next line, or None when none comes within `seconds`."""
    ready, _, _ = select.select([child.stdout], [], [], seconds)
    return child.stdout.readline().strip() if ready else None


def interrupt_after(env, call, delay, linger=0.0):
    """Starts a child running `call`, sends it SIGINT `delay` s after it is ready; the seconds it
    took to report KeyboardInterrupt, or None when it never did (within 10 s). Returns once the
    child, lingering `linger` s after the interrupt, has ended."""
    code = CHILD.format(call=call, linger=linger)
    child = subprocess.Popen([sys.executable, "-c", code], env=env, stdout=subprocess.PIPE, text=True)
    try:
        assert _line(child, 30) == "ready"
        time.sleep(delay)
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        line = _line(child, 10)
        return time.monotonic() - sent if line == "interrupted" else None
    finally:
        try:
            child.wait(linger + 10)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


class Monitor:
    """What reaches the output monitor, read as it arrives."""

    def __init__(self):
        self._parec = subprocess.Popen(
            ["parec", "-d", MONITOR, "--raw", "--format=s16le", f"--rate={MONITOR_RATE}", "--channels=1",
             "--latency-msec=20"], env=dict(os.environ, PULSE_SERVER=SERVER), stdout=subprocess.PIPE)
        self._chunks = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            chunk = self._parec.stdout.read1(4096)
            if not chunk:
                return
            self._chunks.append(chunk)

    def samples(self):
        return np.frombuffer(b"".join(self._chunks)[: 2 * (sum(map(len, self._chunks)) // 2)], "<i2")

    def wait_until_flowing(self):
        deadline = time.monotonic() + 5
        while len(self.samples()) < WINDOW and time.monotonic() < deadline:
            time.sleep(0.01)
        assert len(self.samples()) >= WINDOW, "the monitor delivers nothing"

    def close(self):
        self._parec.terminate()
        self._parec.wait()
        self._reader.join()


def seconds_loud(samples):
    windows = samples[: len(samples) // WINDOW * WINDOW].reshape(-1, WINDOW)
    return 0.1 * int(np.count_nonzero(np.abs(windows.astype(np.int32)).max(axis=1) > 1000))


def test_ctrl_c_stops_a_waited_sound_then_interrupts(server_env):
    monitor = Monitor()
    try:
        monitor.wait_until_flowing()
        mark = len(monitor.samples())
        # Five seconds of tone, interrupted after one; the child then lingers two seconds,
        # in which a sound it did not stop goes on.
        took = interrupt_after(server_env, "lambda: kelvra.play(kelvra.sine(44100, 5 * 44100, 550.0, 8000), "
                                           "44100, wait=True)", delay=1.0, linger=2.0)
        time.sleep(0.3)
        sounded = seconds_loud(monitor.samples()[mark:])
    finally:
        monitor.close()
    print(f"play(wait=True): KeyboardInterrupt {1000 * took:.0f} ms after SIGINT; {sounded:.1f} s sounded")
    assert took is not None and took < 0.5
    assert 0.5 <= sounded <= 1.6


def _server_pids():
    with open(SERVER_PIDS) as f:
        return [int(line) for line in f if line.strip()]


def test_ctrl_c_ends_a_record_the_stalled_server_holds(server_env):
    # A frozen server holds the capture for about two seconds before the library gives up.
    pids = _server_pids()
    for pid in pids:
        os.kill(pid, signal.SIGSTOP)
    try:
        took = interrupt_after(server_env, "lambda: kelvra.record(8000, 1536)", delay=0.3)
    finally:
        for pid in pids:
            os.kill(pid, signal.SIGCONT)
    print(f"record: KeyboardInterrupt {1000 * took:.0f} ms after SIGINT")
    assert took is not None and took < 0.5


def test_a_rate_the_player_refuses_is_named(alsa_device, monkeypatch):
    alsa_device("pcm.!default { type pulse }\nctl.!default { type pulse }\n")
    monkeypatch.setenv("PULSE_SERVER", SERVER)
    with pytest.raises(kelvra.KelvraError, match="the player refused the rate of 1000000 Hz"):
        kelvra.play(np.zeros(800, np.int16), 1000000)
    assert kelvra.play(np.zeros(800, np.int16), 8000) == 1
    kelvra.stop()
