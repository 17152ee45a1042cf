"""The one exception the package raises for a failed library call, and the likely causes it names."""

NO_SOUND = "no sound device, or the sound server refused"

# What a sound call's status most likely means. The library reports only the
# status; a file that is missing or not playable is told apart before these apply.
SOUND_CAUSES = {
    ("Playfile", 0): NO_SOUND,
    ("recording", 3): f"the input could not be opened: {NO_SOUND}",
    ("recording", 4): "the input refused the rate or format",
    ("recording", 5): "the input could not take the capture buffer",
    ("recording", 6): "the input did not start, or delivered less than asked",
    ("Recordflie", 0): f"the capture could not start ({NO_SOUND}), nothing arrived, or the take could not be saved",
}


class KelvraError(OSError):
    """A library function reported failure.

    `function` is the C function's name (``"openwav"``, ``"Playfile"`` …) and
    `status` the value it returned, as its documentation defines it. The
    message names the file and, for sound calls, the likely cause.
    """

    def __init__(self, function, status, detail=None):
        message = f"{function} failed with status {status}"
        if detail:
            message += f": {detail}"
        super().__init__(message)
        self.function = function
        self.status = status
        self.detail = detail

    def __reduce__(self):
        return type(self), (self.function, self.status, self.detail)


def sound_error(function, status, subject=None):
    """A KelvraError for a failed sound call, naming `subject` (a path) and the likely cause."""
    cause = SOUND_CAUSES.get((function, status))
    detail = ": ".join(part for part in (subject, cause) if part)
    return KelvraError(function, status, detail or None)
