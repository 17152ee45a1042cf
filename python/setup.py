"""Tags the wheel for the platform when it carries the native library.

pyproject.toml holds the package's metadata; this only makes a wheel with
libkelvra.so.0 (or kelvra.dll) in the package folder a platform wheel,
py3-none-<platform>, since the library is machine code though the package
is pure Python. Without a bundled library the wheel stays py3-none-any.
"""
import os

from setuptools import setup

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70 has it from the wheel package
    from wheel.bdist_wheel import bdist_wheel

PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kelvra")
BUNDLED = any(os.path.isfile(os.path.join(PACKAGE, name)) for name in ("libkelvra.so.0", "kelvra.dll"))


class PlatformWheel(bdist_wheel):
    def finalize_options(self):
        super().finalize_options()
        self.root_is_pure = not BUNDLED

    def get_tag(self):
        python, abi, platform = super().get_tag()
        return ("py3", "none", platform) if BUNDLED else (python, abi, platform)


setup(cmdclass={"bdist_wheel": PlatformWheel})
