"""The package as pip builds it from python/, offline: installed into a
target of its own and imported by a fresh interpreter that sees nothing of
the build tree, with the library found, and the library's version.

(tests/install checks the package cmake --install puts into a prefix.)
"""
import os
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import unittest
from pathlib import Path

import twostar
from fixtures import oracle
from twostar import _native

SOURCES = Path(__file__).resolve().parents[1]  # python/
HEADER = SOURCES.parent / "include" / "twostar.h"
STAGED_LIBRARY = Path(twostar.__file__).resolve().parent / _native.file_names()[0]


def header_version():
    """MAJOR.MINOR.PATCH of the header as the library's build compiled it."""
    return ".".join(str(int(part)) for part in oracle("version")[0])


def fresh_interpreter(path, **environment):
    """What a new interpreter with only path on sys.path reports of twostar."""
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", _native.LIBRARY_ENV, "LD_LIBRARY_PATH")}
    env.update(environment, PYTHONPATH=str(path))
    script = "import twostar; print(twostar.__version__); print(twostar.__file__); print(twostar.load_library())"
    run = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, cwd=path)
    return run.returncode, run.stdout.splitlines(), run.stderr


class PackageVersion(unittest.TestCase):

    def test_version_is_the_headers(self):
        self.assertEqual(twostar.__version__, header_version())


@unittest.skipUnless(sys.platform.startswith("linux"), "the loader's search path is set the Linux way")
class PipInstall(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # A copy of the sources: pip builds in the source tree, and tests of two presets may run at once.
        cls.scratch = Path(tempfile.mkdtemp())
        source = cls.scratch / "source"
        shutil.copytree(SOURCES, source / "python", ignore=shutil.ignore_patterns(
            "tests", "build", "*.egg-info", "__pycache__", "CMakeLists.txt"))
        (source / "include").mkdir()
        shutil.copy(HEADER, source / "include")
        cls.target = cls.scratch / "target"
        cls.pip = subprocess.run(
            [sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-deps", "--quiet",
             "--disable-pip-version-check", "--no-cache-dir", "--target", str(cls.target), str(source / "python")],
            capture_output=True, text=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def setUp(self):
        self.assertEqual(self.pip.returncode, 0, self.pip.stdout + self.pip.stderr)

    def test_installed_package_finds_the_library(self):
        version = header_version()
        # A prefix laid out as pip's for <prefix>/lib/pythonX.Y/site-packages, the library in <prefix>/lib.
        prefix = self.scratch / "prefix"
        site = prefix / "lib" / ("python" + sysconfig.get_python_version()) / "site-packages"
        shutil.copytree(self.target / "twostar", site / "twostar")
        shutil.copy(STAGED_LIBRARY, prefix / "lib")
        lonely = self.scratch / "lonely"
        lonely.mkdir()
        shutil.copy(STAGED_LIBRARY, lonely)
        cases = [
            ("the prefix's lib", site, {}, str(prefix / "lib" / STAGED_LIBRARY.name)),
            ("the system's loader", self.target, {"LD_LIBRARY_PATH": str(lonely)}, STAGED_LIBRARY.name),
        ]
        for name, path, environment, library in cases:
            with self.subTest(name):
                returncode, lines, stderr = fresh_interpreter(path, **environment)
                self.assertEqual(returncode, 0, stderr)
                self.assertEqual(lines, [version, str(path / "twostar" / "__init__.py"), library])


if __name__ == "__main__":
    unittest.main()
