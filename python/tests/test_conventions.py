"""What Python users expect of the binding beyond the numbers: errors that
name the argument and field, and statuses that print as their names.
"""
import math
import unittest

import twostar
from fixtures import EUROPE, MEASUREMENT_ERRORS, measurement_of, measurements_of
from twostar import ErrorSigmas, FixGrid, SearchArea, _native

try:
    import numpy
except ImportError:
    numpy = None

MEASURED = measurements_of(EUROPE)
GOOD = measurement_of(EUROPE, MEASUREMENT_ERRORS)


def fix_with(**changes):
    """fix() of EUROPE with some arguments changed, by name."""
    arguments = dict(zip(("sat1", "sat2", "station1", "station2", "ref_site"), EUROPE.geometry))
    arguments.update(zip(("dto_target", "dfo_target", "dto_ref", "dfo_ref", "f_up_target", "f_down_target",
                          "f_up_ref", "f_down_ref"), MEASURED))
    arguments.update(changes)
    return lambda: twostar.fix(**arguments)


def quality_with(sigmas):
    return lambda: twostar.fix_quality(*EUROPE.geometry, *MEASURED, EUROPE.emitter, sigmas)


class ArgumentErrorsNameTheArgument(unittest.TestCase):

    def test_refused(self):
        nan, inf = math.nan, math.inf
        cases = [
            ("short record", fix_with(station1=(1, 2)), TypeError,
             r"^station1: expected 3 numbers \(lon, lat, height\), got 2$"),
            ("no record", fix_with(sat2=None), TypeError,
             r"^sat2: expected 6 numbers \(x, y, z, vx, vy, vz\), got NoneType$"),
            ("text in a record", fix_with(ref_site=(2.35, "48.85", 35)), TypeError,
             r"^ref_site.lat: expected a number, got '48.85'$"),
            ("text for a number", fix_with(dfo_ref="0.5"), TypeError, r"^dfo_ref: expected a number, got '0.5'$"),
            ("area", lambda: twostar.trace_time_difference_line(*EUROPE.geometry, (40, 50, 15), 0, 0), TypeError,
             r"^area: expected 4 numbers \(lat_min, lat_max, lon_min, lon_max\), got 3$"),
            ("sigma not a number", quality_with(ErrorSigmas(nan, 0.01)), ValueError,
             r"^sigmas.time_difference: expected a finite number, not negative, got nan$"),
            ("sigma infinite", quality_with(ErrorSigmas(1e-7, 0.01, 0.0, inf)), ValueError,
             r"^sigmas.sat_velocity: expected a finite number, not negative, got inf$"),
            ("sigma negative", quality_with(ErrorSigmas(1e-7, 0.01, -5.0)), ValueError,
             r"^sigmas.sat_position: expected a finite number, not negative, got -5.0$"),
            ("measurement sigma", lambda: twostar.fix_over(GOOD._replace(sigmas=ErrorSigmas(1e-7, -0.01))), ValueError,
             r"^measurement.sigmas.frequency_difference: expected a finite number, not negative, got -0.01$"),
            ("measurement short", lambda: twostar.fix_over(GOOD[:12]), TypeError,
             r"^measurement: expected 13 or 14 values \(sat1, sat2, .*, sigmas\), got 12$"),
            ("measurement value", lambda: twostar.fix_over(GOOD._replace(f_up_ref=None)), TypeError,
             r"^measurement.f_up_ref: expected a number, got None$"),
            ("grid step", lambda: twostar.fix_over(GOOD, FixGrid(SearchArea(40, 50, 15, 25), "0.1")), TypeError,
             r"^grid.tdoa_step: expected a number, got '0.1'$"),
            # The combined fix weights each measurement by its sigmas.
            ("time sigma zero", lambda: twostar.fix_many([GOOD, GOOD._replace(sigmas=ErrorSigmas(0.0, 0.01))]),
             ValueError, r"^measurements\[1\].sigmas.time_difference: expected a positive number"),
            ("frequency sigma zero", lambda: twostar.fix_many([GOOD._replace(sigmas=ErrorSigmas(1e-7, 0.0)), GOOD]),
             ValueError, r"^measurements\[0\].sigmas.frequency_difference: expected a positive number"),
        ]
        for name, call, error, message in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(error, message):
                    call()

    @unittest.skipIf(numpy is None, "numpy is not installed")
    def test_numbers_of_numpy_are_numbers(self):
        # ctypes alone refuses float32; these values are exact in it, and in int64.
        station1 = (8.5, 50.25, 120.0)
        as_numpy = fix_with(station1=tuple(numpy.float32(v) for v in station1),
                            dto_target=numpy.float64(MEASURED[0]), f_up_target=numpy.int64(MEASURED[4]))
        self.assertEqual(as_numpy(), fix_with(station1=station1)())


def lower_camel(name):
    first, *others = name.lower().split("_")
    return first + "".join(other.capitalize() for other in others)


class StatusesPrintAsTheirNames(unittest.TestCase):

    def test_every_status(self):
        for kind in (twostar.QualityStatus, twostar.FixStatus, twostar.MultiStatus, twostar.CheckCode,
                     twostar.Severity):
            for status in kind:
                with self.subTest(status=repr(status)):
                    self.assertEqual((str(status), f"{status}", f"{status:>20}", f"{status:d}"),
                                     (status.name, status.name, status.name.rjust(20), str(status.value)))
                    self.assertEqual(status, status.value)
                    self.assertIs(kind(status.value), status)

    def test_names_are_the_librarys(self):
        # TwoStar_NAME names every value of a family, and nothing beyond its last.
        name = twostar._library().TwoStar_NAME
        families = [(_native.STATUS_QUALITY, twostar.QualityStatus), (_native.STATUS_FIX, twostar.FixStatus),
                    (_native.STATUS_MULTI, twostar.MultiStatus), (_native.STATUS_CHECK, twostar.CheckCode)]
        for family, kind in families:
            with self.subTest(kind.__name__):
                self.assertEqual([name(family, status).decode() for status in kind],
                                 [lower_camel(status.name) for status in kind])
                self.assertEqual(name(family, max(kind) + 1), b"unknown")


if __name__ == "__main__":
    unittest.main()
