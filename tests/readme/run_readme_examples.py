"""Runs every C and Python example of a Markdown file as written.

    run_readme_examples.py README.md PREFIX

Each ```c block is a whole program: it is compiled against the library
installed under PREFIX (through pkg-config) and run. Each ```python block is
run with /usr/bin/python3. Both run in a scratch folder whose ALSA default
device is the null device, so sound calls work without a sound card, with
the installed library on the loader's path (as ldconfig would put it) and
the package from python/ importable. Exits 1 when any block fails.
"""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w+)\n(.*?)^```", re.M | re.S)


def blocks(text):
    for match in FENCE.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        yield match.group(1), match.group(2), line


def pkg_config(prefix, *args):
    folders = [root for root, _, files in os.walk(prefix) if "kelvra.pc" in files]
    env = dict(os.environ, PKG_CONFIG_PATH=os.pathsep.join(folders))
    return subprocess.run(["pkg-config", *args, "kelvra"], env=env, check=True,
                          capture_output=True, text=True).stdout.split()


def main(readme, prefix):
    source_root = os.path.dirname(os.path.abspath(readme))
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
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, ".asoundrc"), "w") as f:
                f.write("pcm.!default { type null }\n")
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
                    print(f"{readme}:{line}: C example does not compile:\n{build.stderr}")
                    failures += 1
                    continue
                command = [os.path.join(work, "example")]
            else:
                command = ["/usr/bin/python3", "-c", code]
            run = subprocess.run(command, cwd=work, env=env, capture_output=True, text=True, timeout=120)
            if run.returncode != 0:
                print(f"{readme}:{line}: {language} example exits {run.returncode}:\n{run.stdout}{run.stderr}")
                failures += 1
            else:
                print(f"{readme}:{line}: {language} example ran")
    if count == 0:
        print(f"{readme}: no C or Python examples found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
