"""Runs every C and Python example of a Markdown file as written.

    run_readme_examples.py README.md PREFIX   (or python/README.md)

Each ```c block is a whole program: it is compiled against the library
installed under PREFIX (through pkg-config) and run. Each ```python block is
run with /usr/bin/python3. Every block runs twice, in a scratch folder
whose ALSA default device is first the null device (sound calls succeed
without a sound card) and then a card that does not exist (no sound
device): an example must run to its end either way. The installed library
is on the loader's path (as ldconfig would put it) and the package from
python/ importable. Exits 1 when any block fails.
"""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w+)\n(.*?)^```", re.M | re.S)

# The ALSA configurations a block runs under, by what they stand for.
DEVICES = (
    ("with sound", "pcm.!default { type null }\n"),
    ("without a sound device", "pcm.!default { type hw card 99 device 0 }\n"),
)


def blocks(text):
    for match in FENCE.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        yield match.group(1), match.group(2), line


def pkg_config(prefix, *args):
    folders = [root for root, _, files in os.walk(prefix) if "kelvra.pc" in files]
    env = dict(os.environ, PKG_CONFIG_PATH=os.pathsep.join(folders))
    return subprocess.run(["pkg-config", *args, "kelvra"], env=env, check=True,
                          capture_output=True, text=True).stdout.split()


def run_block(readme, language, code, line, device, configuration, source_root, libdir, cflags, libs):
    """Builds and runs one block in a scratch folder of its own; True when it ran to its end."""
    where = f"{readme}:{line}: {language} example {device}"
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, ".asoundrc"), "w") as f:
            f.write(configuration)
        env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=work, LD_LIBRARY_PATH=libdir,
                   PYTHONPATH=os.path.join(source_root, "python"), PYTHONDONTWRITEBYTECODE="1")
        env.pop("KELVRA_LIBRARY", None)
        if language == "c":
            program = os.path.join(work, "example.c")
            with open(program, "w") as f:
                f.write(code)
            build = subprocess.run(["cc", "-std=c11", "-Wall", "-Wextra", "-Werror", *cflags, program,
                                    *libs, "-o", os.path.join(work, "example")],
                                   capture_output=True, text=True)
            if build.returncode != 0:
                print(f"{where}: does not compile:\n{build.stderr}")
                return False
            command = [os.path.join(work, "example")]
        else:
            command = ["/usr/bin/python3", "-c", code]
        run = subprocess.run(command, cwd=work, env=env, capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            print(f"{where}: exits {run.returncode}:\n{run.stdout}{run.stderr}")
            return False
        print(f"{where}: ran; it printed " + " | ".join(run.stdout.splitlines()))
        return True


def main(readme, prefix):
    # The source tree the file belongs to: the nearest folder holding python/kelvra.
    source_root = os.path.dirname(os.path.abspath(readme))
    while not os.path.isdir(os.path.join(source_root, "python", "kelvra")):
        if os.path.dirname(source_root) == source_root:
            raise SystemExit(f"{readme}: no python/kelvra in any folder above it")
        source_root = os.path.dirname(source_root)
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    libdir = pkg_config(prefix, "--variable=libdir")[0]
    cflags = pkg_config(prefix, "--cflags")
    libs = pkg_config(prefix, "--libs")
    failures = 0
    count = 0
    for language, code, line in blocks(text):
        if language not in ("c", "python"):
            continue
        count += 1
        for device, configuration in DEVICES:
            failures += not run_block(readme, language, code, line, device, configuration, source_root,
                                      libdir, cflags, libs)
    if count == 0:
        print(f"{readme}: no C or Python examples found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
