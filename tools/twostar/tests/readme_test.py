#!/usr/bin/env python3
"""Runs the shell commands of README.md as a reader pastes them.

Every block fenced with ```sh is run, in the order of the README, in one bash
that stops at the first command that fails (set -euo pipefail), in a scratch
folder laid out like a clone after its build: examples/ copied, the other
top-level entries of the sources linked, and build/default linked to the build
under test. The shell starts fresh: Debian's PATH with no twostar on it until
the README puts it there, HOME a folder of its own (so an install into
"$HOME/.local" stays in the scratch folder).

A block whose line before its fence (blank lines aside) is exactly

    <!-- not run by tests -->

is left out: builds (the build already exists), package installs, benchmarks.
Use it sparingly: every other block must work as pasted.

Usage: readme_test.py SOURCE_DIR BUILD_DIR
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SKIP_MARK = "<!-- not run by tests -->"
FENCE = "```"
TIME_LIMIT_SECONDS = 300  # a bound on a hung command; the blocks take seconds


def shell_blocks(readme):
    """(line number of the fence, text) of each ```sh block not marked as left out."""
    blocks, lines = [], readme.splitlines()
    i = 0
    while i < len(lines):
        if lines[i].strip() == FENCE + "sh":
            start = i
            before = next((l.strip() for l in reversed(lines[:start]) if l.strip()), "")
            body = []
            i += 1
            while i < len(lines) and lines[i].strip() != FENCE:
                body.append(lines[i])
                i += 1
            if i == len(lines):
                sys.exit(f"README.md:{start + 1}: a ```sh block without its closing fence")
            if before != SKIP_MARK:
                blocks.append((start + 1, "\n".join(body)))
        i += 1
    return blocks


def script_of(blocks):
    parts = ["set -euo pipefail",
             "trap 'echo \"README.md:$readme_line: this block failed at: $BASH_COMMAND\" >&2' ERR"]
    for line, text in blocks:
        parts.append(f"readme_line={line}")
        parts.append(f"echo '== README.md:{line}'")
        parts.append(text)
    return "\n".join(parts) + "\n"


# The PATH of a fresh login on Debian, as the README's reader has it: the
# system's tools, no twostar, nothing a developer's set-up put first.
FRESH_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def main():
    source, build = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    blocks = shell_blocks((source / "README.md").read_text(encoding="utf-8"))
    if not blocks:
        sys.exit("README.md has no ```sh block to run")
    with tempfile.TemporaryDirectory(prefix="twostar-readme-") as scratch:
        work = pathlib.Path(scratch) / "twostar"
        work.mkdir()
        for entry in source.iterdir():
            if entry.name in ("build", ".git"):
                continue
            if entry.name == "examples":
                shutil.copytree(entry, work / entry.name)  # the commands may write beside the examples
            else:
                (work / entry.name).symlink_to(entry)
        (work / "build").mkdir()
        (work / "build" / "default").symlink_to(build)
        home = pathlib.Path(scratch) / "home"
        home.mkdir()
        environment = dict(os.environ, PATH=FRESH_PATH, HOME=str(home), PYTHONDONTWRITEBYTECODE="1")
        environment.pop("PYTHONPATH", None)
        run = subprocess.run(["bash", "-c", script_of(blocks)], cwd=work, env=environment,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             timeout=TIME_LIMIT_SECONDS)
        print(run.stdout, end="")
        print(run.stderr, end="", file=sys.stderr)
        if run.returncode != 0:
            sys.exit(f"a README command failed (exit {run.returncode}); see above")
        print(f"{len(blocks)} README blocks ran")


if __name__ == "__main__":
    main()
