"""fix_batch: many measurements on several threads, each solution bit for
bit that of fix_over (which test_binding checks against the C interface),
from lists and from numpy arrays alike.
"""
import itertools
import math
import unittest

import twostar
from fixtures import (AFRICA, EUROPE, IMPOSSIBLE, MEASUREMENT_ERRORS, TWO_CROSSINGS, WEST, measurement_of)
from twostar import FixGrid, FixReport, FixSolution, FixStatus, GeoPoint, SearchArea

try:
    import numpy
except ImportError:
    numpy = None

# Every status a grid can give a solution, on measurements with and without sigmas.
MEASUREMENTS = [measurement_of(EUROPE), measurement_of(TWO_CROSSINGS, MEASUREMENT_ERRORS), measurement_of(IMPOSSIBLE),
                measurement_of(AFRICA, MEASUREMENT_ERRORS), measurement_of(WEST, MEASUREMENT_ERRORS)] * 4
GRIDS = [None, FixGrid(SearchArea(0, 60, -60, 40), 0.2, 0.5)]
MASKS = [0.0, 45.0]  # degrees; the second hides the European emitter (NOT_VISIBLE)


def bits(value):
    """A float as its exact bits (NaN and -0.0 included); other values as they are."""
    return value.hex() if isinstance(value, float) else value


def exactly(reports):
    return [[tuple(map(bits, (*(s.point or (None,) * 3), *s[1:]))) for s in report] for report in reports]


def reports_of(batch):
    """The FixReports a BatchFix holds, in its order."""
    def solutions(columns):
        for lon, lat, height, tdoa, fdoa, passes, status in zip(*columns):
            absent = lon is None or math.isnan(lon)
            yield FixSolution(None if absent else GeoPoint(float(lon), float(lat), float(height)), float(tdoa),
                              float(fdoa), int(passes), FixStatus(status))
    return [FixReport(*pair) for pair in zip(solutions(batch.primary), solutions(batch.secondary))]


def as_rows(measurements):
    """Measurements as rows of numbers in the order of MEASUREMENT_COLUMNS."""
    return [list(itertools.chain.from_iterable(v if isinstance(v, tuple) else (v,) for v in m)) for m in measurements]


class BatchEqualsSingleFixes(unittest.TestCase):

    def test_lists_on_threads(self):
        for grid, threads, mask in itertools.product(GRIDS, (1, 3, None), MASKS):
            with self.subTest(grid=grid, threads=threads, mask=mask):
                batch = twostar.fix_batch(MEASUREMENTS, grid, threads, elevation_mask=mask, as_array=False)
                singles = [twostar.fix_over(m, grid, mask) for m in MEASUREMENTS]
                self.assertEqual(exactly(reports_of(batch)), exactly(singles))
                self.assertLessEqual({FixStatus.FOUND, FixStatus.NO_LINE, FixStatus.NO_SECOND_CROSSING},
                                     set(batch.primary.status + batch.secondary.status))
                self.assertTrue(all(type(s) is FixStatus for s in batch.primary.status))
                self.assertEqual(FixStatus.NOT_VISIBLE in batch.primary.status, mask > 0)

    @unittest.skipIf(numpy is None, "numpy is not installed")
    def test_arrays_in_and_out(self):
        grid = GRIDS[1]
        singles = exactly(twostar.fix_over(m, grid) for m in MEASUREMENTS)
        rows = numpy.array(as_rows(MEASUREMENTS))
        self.assertEqual(rows.shape[1], len(twostar.MEASUREMENT_COLUMNS))
        without_sigmas = [m._replace(sigmas=twostar.ErrorSigmas(0.0, 0.0)) for m in MEASUREMENTS]
        cases = [("list", MEASUREMENTS, singles), ("array", rows, singles),
                 ("columns read in order", rows.T.copy().T, singles),
                 ("without sigmas", rows[:, :-4], exactly(twostar.fix_over(m, grid) for m in without_sigmas))]
        for name, measurements, expected in cases:
            with self.subTest(name):
                batch = twostar.fix_batch(measurements, grid, threads=4)
                self.assertIsInstance(batch.primary.lon, numpy.ndarray)
                self.assertEqual(exactly(reports_of(batch)), expected)

    def test_empty(self):
        for as_array in [False] + ([True] if numpy is not None else []):
            with self.subTest(as_array=as_array):
                batch = twostar.fix_batch([], as_array=as_array)
                self.assertEqual([len(column) for solutions in batch for column in solutions], [0] * 14)


class BatchArgumentErrors(unittest.TestCase):

    def test_refused_with_the_argument_named(self):
        good = MEASUREMENTS[1]
        cases = [
            ("threads", dict(measurements=[good], threads=0), ValueError,
             "threads: expected a positive integer, got 0"),
            ("threads text", dict(measurements=[good], threads="2"), ValueError,
             "threads: expected a positive integer"),
            ("record", dict(measurements=[good, good._replace(station1=(1, 2))]), TypeError,
             r"measurements\[1\].station1: expected 3 numbers \(lon, lat, height\), got 2"),
            ("sigma", dict(measurements=[good._replace(sigmas=(0.0, math.nan, 0.0, 0.0))]), ValueError,
             r"measurements\[0\].sigmas.frequency_difference: expected a finite number, not negative, got nan"),
        ]
        if numpy is not None:
            rows = numpy.array(as_rows([good] * 3))
            rows[2, twostar.MEASUREMENT_COLUMNS.index("sigmas.sat_velocity")] = -1.0
            cases += [
                ("array shape", dict(measurements=rows[:, :30]), TypeError,
                 r"measurements: expected an array of shape \(N, 33\), or \(N, 29\) without sigmas, got \(3, 30\)"),
                ("array sigma", dict(measurements=rows), ValueError,
                 r"measurements\[2\].sigmas.sat_velocity: expected a finite number, not negative, got -1.0"),
                ("array of text", dict(measurements=numpy.array([["x"] * 33])), TypeError,
                 "measurements: expected an array of numbers"),
            ]
        for name, arguments, error, message in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(error, message):
                    twostar.fix_batch(**arguments)


if __name__ == "__main__":
    unittest.main()
