"""The one exception the package raises for a failed library call."""


class KelvraError(OSError):
    """A library function reported failure.

    `function` is the C function's name (``"openwav"``, ``"Playfile"`` …) and
    `status` the value it returned, as its documentation defines it.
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
