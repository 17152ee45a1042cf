"""Blocking library calls that Ctrl-C can stop.

A C call holds the thread that makes it until it returns: Python runs its
signal handlers on the main thread only between bytecodes, so Ctrl-C during
a two-second capture would wait for the capture. Here the call runs on a
worker thread, into arrays the worker itself allocates, while the caller
waits in short steps and so sees a KeyboardInterrupt within one step. A
call given up on runs to its end on its worker, and its result is dropped
with the worker's arrays.
"""
from __future__ import annotations

import signal
import threading
import time
from typing import Callable, TypeVar

# The longest the caller goes without looking at its signals.
STEP_SECONDS = 0.05

Result = TypeVar("Result")


def _block_interrupts() -> None:
    # Ctrl-C is for the caller: a worker that took it would end its sleeps
    # early and leave the main thread to notice only after its own step.
    if hasattr(signal, "pthread_sigmask"):
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})


def run(call: Callable[[], Result]) -> Result:
    """call() on a worker thread; its result or exception, or the caller's KeyboardInterrupt at once."""
    done = threading.Event()
    outcome = {}

    def work():
        try:
            _block_interrupts()
            outcome["result"] = call()
        except BaseException as error:  # handed to the caller, who re-raises it
            outcome["error"] = error
        finally:
            done.set()

    # A daemon: a call given up on must not keep the process from exiting.
    threading.Thread(target=work, name="kelvra-call", daemon=True).start()
    while not done.wait(STEP_SECONDS):
        pass
    if "error" in outcome:
        raise outcome["error"]
    return outcome["result"]


def sleep_until(deadline: float) -> None:
    """Sleeps until time.monotonic() reaches `deadline`, in steps short enough for Ctrl-C."""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return
        time.sleep(min(left, STEP_SECONDS))
