"""Where the binding finds libtwostar: TWOSTAR_LIBRARY alone when it is set,
otherwise next to the package, otherwise through the system's loader.

Each case imports the package in a fresh interpreter, since a process loads
the library once.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import twostar
from twostar import _native

STAGED_PACKAGE = Path(twostar.__file__).resolve().parent
LIBRARY_NAME = _native.file_names()[0]


def load_in_fresh_interpreter(package_parent, **environment):
    env = {k: v for k, v in os.environ.items() if k not in (_native.LIBRARY_ENV, "LD_LIBRARY_PATH")}
    env.update(environment, PYTHONPATH=str(package_parent))
    return subprocess.run([sys.executable, "-c", "import twostar; print(twostar.load_library())"],
                          env=env, capture_output=True, text=True)


@unittest.skipUnless(sys.platform.startswith("linux"), "the loader's search path is set the Linux way")
class LibrarySearch(unittest.TestCase):

    def setUp(self):
        scratch = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, scratch)
        # A package without a library beside it, and a copy of the library elsewhere.
        self.bare_parent = scratch / "bare"
        shutil.copytree(STAGED_PACKAGE, self.bare_parent / "twostar",
                        ignore=shutil.ignore_patterns("libtwostar*", "__pycache__"))
        self.elsewhere = scratch / "lib"
        self.elsewhere.mkdir()
        shutil.copy(STAGED_PACKAGE / LIBRARY_NAME, self.elsewhere / LIBRARY_NAME)

    def test_search_order(self):
        copy = str(self.elsewhere / LIBRARY_NAME)
        cases = [
            ("beside the package", STAGED_PACKAGE.parent, {}, str(STAGED_PACKAGE / LIBRARY_NAME)),
            ("setting over the copy beside", STAGED_PACKAGE.parent, {_native.LIBRARY_ENV: copy}, copy),
            ("system loader", self.bare_parent, {"LD_LIBRARY_PATH": str(self.elsewhere)}, LIBRARY_NAME),
        ]
        for name, package_parent, environment, expected in cases:
            with self.subTest(name):
                loaded = load_in_fresh_interpreter(package_parent, **environment)
                self.assertEqual(loaded.returncode, 0, loaded.stderr)
                self.assertEqual(loaded.stdout.strip(), expected)

    def test_wrong_setting_fails_without_falling_back(self):
        missing = str(self.elsewhere / "missing.so")
        loaded = load_in_fresh_interpreter(STAGED_PACKAGE.parent, **{_native.LIBRARY_ENV: missing})
        self.assertNotEqual(loaded.returncode, 0)
        self.assertIn("OSError", loaded.stderr)
        self.assertIn(missing, loaded.stderr)
        self.assertNotIn(str(STAGED_PACKAGE / LIBRARY_NAME), loaded.stderr)


if __name__ == "__main__":
    unittest.main()
