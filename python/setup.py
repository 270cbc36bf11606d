"""Builds the pure-Python package, with the _config.py its sources lack.

The version is the library's, read from the TWOSTAR_VERSION_* macros of
include/twostar.h in the source tree around this directory. The library is
not part of the package: it is found as twostar's documentation says, or in
<prefix>/lib when the package lies in <prefix>/lib/pythonX.Y/site-packages.
"""
import re
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = Path(__file__).resolve().parent
HEADER = HERE.parent / "include" / "twostar.h"
PREFIX_LIBRARY_DIR = "../../.."  # <prefix>/lib, seen from <prefix>/lib/pythonX.Y/site-packages/twostar


def header_version(text: str) -> str:
    parts = dict(re.findall(r"^#define TWOSTAR_VERSION_(MAJOR|MINOR|PATCH) (\d+)\s*$", text, re.MULTILINE))
    return ".".join(parts[part] for part in ("MAJOR", "MINOR", "PATCH"))


def version() -> str:
    try:
        return header_version(HEADER.read_text(encoding="utf-8"))
    except (OSError, KeyError) as error:
        raise SystemExit("twostar: the version comes from %s, which does not hold it (%r); build from the "
                         "project's source tree" % (HEADER, error))


class BuildWithConfig(build_py):
    def run(self):
        super().run()
        template = (HERE / "config.py.in").read_text(encoding="utf-8")
        config = template.replace("@TWOSTAR_VERSION@", version()).replace(
            "@TWOSTAR_LIBRARY_DIR@", '"%s"' % PREFIX_LIBRARY_DIR)
        Path(self.build_lib, "twostar", "_config.py").write_text(config, encoding="utf-8")


setup(version=version(), cmdclass={"build_py": BuildWithConfig})
