"""The binding against the C interface.

The same inputs go through ctypes and, as text with round-trip precision,
through twostar_binding_oracle, which calls the library from C++; the numbers
must agree bit for bit, with -1 and 999 turned into None.
"""
import contextlib
import copy
import ctypes
import itertools
import math
import os
import subprocess
import unittest
from unittest import mock

import twostar
from twostar import GeoPoint, SatState, SearchArea

try:
    import numpy
except ImportError:
    numpy = None

GEOSTATIONARY_RADIUS = 42164172.0  # metres from the Earth's centre
FREQUENCIES = (14.25e9, 11.45e9, 14.20e9, 11.40e9)  # Hz: target up, down; reference up, down
BIASES = (1.3e-6, 0.75)  # s, Hz: equipment offsets common to target and reference


def geostationary(lon, velocity, lat=0.0):
    lon, lat = math.radians(lon), math.radians(lat)
    return SatState(GEOSTATIONARY_RADIUS * math.cos(lat) * math.cos(lon),
                    GEOSTATIONARY_RADIUS * math.cos(lat) * math.sin(lon),
                    GEOSTATIONARY_RADIUS * math.sin(lat), *velocity)


def oracle(mode, *values):
    """The oracle's output for mode, one list of floats per line."""
    arguments = [repr(float(v)) for v in itertools.chain.from_iterable(
        v if isinstance(v, tuple) else (v,) for v in values)]
    output = subprocess.run([os.environ["TWOSTAR_ORACLE"], mode, *arguments],
                            check=True, capture_output=True, text=True).stdout
    return [[float(v) for v in line.split()] for line in output.splitlines()]


class Scenario:
    """Satellites, stations and reference site, with measurements of an emitter from the C++ models."""

    def __init__(self, sat1, sat2, station1, station2, ref_site, emitter):
        self.geometry = (sat1, sat2, station1, station2, ref_site)
        self.emitter = emitter
        [measured] = oracle("measure", *self.geometry, emitter, *FREQUENCIES, *BIASES)
        self.dto_target, self.dfo_target, self.dto_ref, self.dfo_ref = measured

    def with_time_differences(self, dto_target, dto_ref):
        changed = copy.copy(self)
        changed.dto_target, changed.dto_ref = dto_target, dto_ref
        return changed


EUROPE = Scenario(geostationary(10.0, (0.4, -0.9, 2.6)), geostationary(12.5, (-0.7, 0.6, -1.8)),
                  GeoPoint(8.6, 50.1, 120), GeoPoint(9.1, 49.7, 250), GeoPoint(2.35, 48.85, 35),
                  GeoPoint(21.0, 45.0, 0))
AFRICA = Scenario(geostationary(16.0, (1.2, -0.8, 3.1), 0.04), geostationary(19.2, (-0.6, 1.1, -2.4), -0.02),
                  GeoPoint(13.4, 52.5, 40), GeoPoint(16.4, 48.2, 180), GeoPoint(12.5, 41.9, 20),
                  GeoPoint(31.2, 30.0, 0))
# An emitter whose lines cross a second time, far to the east.
TWO_CROSSINGS = Scenario(*EUROPE.geometry, GeoPoint(60.0, 20.0, 0))
# A time difference no point on Earth can produce: there is no time-difference line.
IMPOSSIBLE = EUROPE.with_time_differences(0.5, 0.0)
# Satellites at rest: no Doppler anywhere, so no frequency-difference line to cross.
AT_REST = Scenario(geostationary(10.0, (0, 0, 0)), geostationary(12.5, (0, 0, 0)), *EUROPE.geometry[2:],
                   EUROPE.emitter)

AREAS = [
    SearchArea(40, 50, 15, 25),   # around the European emitter
    SearchArea(25, 35, 25, 35),   # around the African emitter
    SearchArea(40, 50, 0, 150),   # wide enough for rows with two crossings
    SearchArea(50, 40, 0, 150),   # latitudes reversed: an empty line
]


def trace_time(scenario, area, **options):
    return twostar.trace_time_difference_line(
        *scenario.geometry, area, scenario.dto_target, scenario.dto_ref, **options)


def trace_frequency(scenario, area):
    return twostar.trace_frequency_difference_line(
        *scenario.geometry, area, scenario.dfo_target, scenario.dfo_ref, *FREQUENCIES)


def by_name(rows):
    return [(row.lat, row.lon_a, row.lon_b) for row in rows]


def expected_rows(lines):
    [count], *rows = lines
    assert len(rows) == count
    absent = lambda lon: None if lon == -1 else lon
    return [(lat, absent(lon_a), absent(lon_b)) for lat, lon_a, lon_b in rows]


def measurements_of(scenario):
    """The arguments of a fix after the geometry: measurements, then carriers."""
    return (scenario.dto_target, scenario.dfo_target, scenario.dto_ref, scenario.dfo_ref, *FREQUENCIES)


def expected_solution(values):
    return None if values == [999.0] * 3 else tuple(values)


class LinesMatchTheCInterface(unittest.TestCase):

    def test_rows_equal_bit_for_bit(self):
        seen = {"one crossing": False, "two crossings": False, "empty": False}
        for scenario, area in itertools.product((EUROPE, AFRICA), AREAS):
            with self.subTest(emitter=scenario.emitter, area=area):
                time_line = trace_time(scenario, area)
                frequency_line = trace_frequency(scenario, area)
                self.assertEqual(by_name(time_line), expected_rows(
                    oracle("scx", *scenario.geometry, tuple(area), scenario.dto_target, scenario.dto_ref)))
                self.assertEqual(by_name(frequency_line), expected_rows(
                    oracle("pcx", *scenario.geometry, tuple(area), scenario.dfo_target, scenario.dfo_ref,
                           *FREQUENCIES)))
                for line in (time_line, frequency_line):
                    seen["empty"] |= not line
                    seen["one crossing"] |= any(row.lon_b is None for row in line)
                    seen["two crossings"] |= any(row.lon_b is not None for row in line)
        # The table must reach every shape of line the conversion handles.
        self.assertEqual(seen, dict.fromkeys(seen, True))

    def test_short_record_is_refused(self):
        # ctypes alone would fill the missing height with zero.
        sat1, sat2, station1, station2, ref_site = EUROPE.geometry
        with self.assertRaisesRegex(TypeError, "station2 needs 3 numbers, got 2"):
            twostar.trace_time_difference_line(sat1, sat2, station1, station2[:2], ref_site, AREAS[0], 0, 0)

    @unittest.skipIf(numpy is None, "numpy is not installed")
    def test_array_holds_the_rows_with_nan_for_absent(self):
        for area in (AREAS[2], AREAS[3]):
            with self.subTest(area=area):
                rows = trace_time(EUROPE, area)
                array = trace_time(EUROPE, area, as_array=True)
                self.assertEqual(array.shape, (len(rows), 3))
                self.assertEqual([tuple(None if math.isnan(v) else v for v in row) for row in array.tolist()],
                                 rows)


class RowArraysAreReleased(unittest.TestCase):

    def test_released_once_also_when_conversion_fails(self):
        library = twostar._library()
        for failure in (None, MemoryError("conversion failed")):
            with self.subTest(failure=failure), \
                    mock.patch.object(twostar, "_row_list", wraps=twostar._row_list, side_effect=failure), \
                    mock.patch.object(library, "freeBuff", wraps=library.freeBuff) as release:
                with self.assertRaises(MemoryError) if failure else contextlib.nullcontext():
                    trace_time(EUROPE, AREAS[0])
                [call] = release.call_args_list
                self.assertIsNotNone(ctypes.cast(call.args[0], ctypes.c_void_p).value)


class FixMatchesTheCInterface(unittest.TestCase):

    def test_solutions_equal_bit_for_bit(self):
        for scenario, solutions_exist in ((TWO_CROSSINGS, (True, True)), (IMPOSSIBLE, (False, False))):
            measurements = (scenario.dto_target, scenario.dfo_target, scenario.dto_ref, scenario.dfo_ref,
                            *FREQUENCIES)
            with self.subTest(dto_target=scenario.dto_target):
                result = twostar.fix(*scenario.geometry, *measurements)
                primary, secondary = oracle("fix", *scenario.geometry, *measurements)
                self.assertEqual(result, (expected_solution(primary), expected_solution(secondary)))
                self.assertEqual(tuple(solution is not None for solution in result), solutions_exist)


class QualityMatchesTheCInterface(unittest.TestCase):

    def test_quality_equals_bit_for_bit(self):
        two = twostar.fix(*TWO_CROSSINGS.geometry, *measurements_of(TWO_CROSSINGS))
        measurement_errors = twostar.ErrorSigmas(100e-9, 0.01)
        with_satellites = twostar.ErrorSigmas(100e-9, 0.01, sat_position=50.0, sat_velocity=0.01)
        Status = twostar.QualityStatus
        cases = [
            ("primary", TWO_CROSSINGS, two.primary, measurement_errors, Status.OK),
            ("secondary", TWO_CROSSINGS, two.secondary, with_satellites, Status.OK),
            ("no solution", IMPOSSIBLE, None, measurement_errors, Status.INVALID_INPUT),
            ("satellites at rest", AT_REST, AT_REST.emitter, measurement_errors, Status.FLAT_RESIDUAL),
        ]
        for name, scenario, point, sigmas, status in cases:
            with self.subTest(name):
                result = twostar.fix_quality(*scenario.geometry, *measurements_of(scenario), point, sigmas)
                at = GeoPoint(999, 999, 999) if point is None else point
                [expected] = oracle("quality", *scenario.geometry, *measurements_of(scenario), tuple(at),
                                    tuple(sigmas))
                self.assertEqual(tuple(result[:-1]), tuple(expected[:-1]))
                self.assertIs(result.status, status)
                self.assertEqual(result.status, expected[-1])
                self.assertFalse(any(math.isnan(v) for v in result[:-1]), result)
                if status is not Status.OK:
                    self.assertEqual((result.semi_major, result.semi_minor, result.cep50), (math.inf,) * 3)
                else:
                    self.assertGreater(result.semi_major, result.semi_minor)

    def test_short_sigmas_are_refused(self):
        with self.assertRaisesRegex(TypeError, "sigmas needs 4 numbers, got 2"):
            twostar.fix_quality(*EUROPE.geometry, *measurements_of(EUROPE), EUROPE.emitter, (100e-9, 0.01))


def measurement_of(scenario, sigmas=twostar.ErrorSigmas(0.0, 0.0)):
    return twostar.Measurement(*scenario.geometry, *measurements_of(scenario), sigmas)


def expected_fix_solution(values):
    *point, tdoa_residual, fdoa_residual, passes, status = values
    return (expected_solution(point), tdoa_residual, fdoa_residual, int(passes), int(status))


def grid_values(grid):
    return () if grid is None else (tuple(grid.area), grid.tdoa_step, grid.fdoa_step)


MEASUREMENT_ERRORS = twostar.ErrorSigmas(100e-9, 0.01)


class FixOverMatchesTheCInterface(unittest.TestCase):

    def test_solutions_equal_bit_for_bit(self):
        Status = twostar.FixStatus
        around_europe = twostar.FixGrid(SearchArea(40, 50, 15, 25), 0.05, 0.2)
        cases = [
            ("standard grid", measurement_of(EUROPE), None, (Status.FOUND, Status.NO_SECOND_CROSSING)),
            # The second crossing lies where the satellites are below the horizon.
            ("standard grid given", measurement_of(TWO_CROSSINGS, MEASUREMENT_ERRORS), twostar.STANDARD_GRID,
             (Status.FOUND, Status.NOT_VISIBLE)),
            ("no line", measurement_of(IMPOSSIBLE), None, (Status.NO_LINE, Status.NO_LINE)),
            ("finer grid", measurement_of(EUROPE, MEASUREMENT_ERRORS), around_europe,
             (Status.FOUND, Status.NO_SECOND_CROSSING)),
            ("written past 360", measurement_of(EUROPE), twostar.FixGrid(SearchArea(40, 50, 355, 385)),
             (Status.FOUND, Status.NO_SECOND_CROSSING)),
            ("step not positive", measurement_of(EUROPE), around_europe._replace(tdoa_step=0.0),
             (Status.INVALID_INPUT, Status.INVALID_INPUT)),
        ]
        for name, measurement, grid, statuses in cases:
            with self.subTest(name):
                report = twostar.fix_over(measurement, grid)
                expected = oracle("fixover", *measurement[:5], *measurement[5:13], tuple(measurement.sigmas),
                                  *grid_values(grid))
                self.assertEqual(tuple(map(tuple, report)), tuple(map(expected_fix_solution, expected)))
                self.assertEqual((report.primary.status, report.secondary.status), statuses)
                for solution in report:
                    self.assertIsInstance(solution.status, Status)
                    self.assertEqual(solution.point is None, solution.status not in (Status.FOUND, Status.NOT_CONVERGED, Status.NOT_VISIBLE))
        # Over the standard grid, the points are those of the fixed-area fix.
        report = twostar.fix_over(measurement_of(TWO_CROSSINGS))
        self.assertEqual((report.primary.point, report.secondary.point),
                         tuple(twostar.fix(*TWO_CROSSINGS.geometry, *measurements_of(TWO_CROSSINGS))))
        self.assertAlmostEqual(twostar.fix_over(cases[4][1], cases[4][2]).primary.point.lon, EUROPE.emitter.lon,
                               delta=1e-6, msg="longitudes come out in (-180, 180]")

    def test_bad_records_are_refused(self):
        with self.assertRaisesRegex(TypeError, "measurement.sigmas needs 4 numbers, got 2"):
            twostar.fix_over(measurement_of(EUROPE, (100e-9, 0.01)))
        with self.assertRaisesRegex(TypeError, "grid needs 3 values"):
            twostar.fix_over(measurement_of(EUROPE), (SearchArea(40, 50, 15, 25), 0.1))
        with self.assertRaisesRegex(TypeError, "grid.area needs 4 numbers, got 3"):
            twostar.fix_over(measurement_of(EUROPE), ((40, 50, 15), 0.1, 0.3))


# The European emitter seen with the satellites drifting differently each time.
DRIFTS = [((0.4, -0.9, 2.6), (-0.7, 0.6, -1.8)), ((0.9, 0.3, -2.2), (0.5, -1.1, 1.4)),
          ((-0.3, 0.8, 1.9), (0.6, 0.4, -2.5)), ((0.2, -0.5, -2.9), (-0.4, 0.9, 2.1))]
DRIFTING = [Scenario(geostationary(10.0, v1), geostationary(12.5, v2), *EUROPE.geometry[2:], EUROPE.emitter)
            for v1, v2 in DRIFTS]


def expected_multi(lines):
    (*position, semi_major, semi_minor, orientation, cep50, cov_e, cov_n, cov_en, cost, dof, p_value,
     outliers, candidates, iterations, status), *fits = lines
    return (expected_solution(position), semi_major, semi_minor, orientation, cep50, cov_e, cov_n, cov_en, cost,
            int(dof), p_value, int(outliers), int(candidates), int(iterations), int(status),
            tuple((t, f, tn, fn, bool(o)) for t, f, tn, fn, o in fits))


class FixManyMatchesTheCInterface(unittest.TestCase):

    def test_combined_fix_equals_bit_for_bit(self):
        Status = twostar.MultiStatus
        consistent = [measurement_of(s, MEASUREMENT_ERRORS) for s in DRIFTING]
        # Ten standard deviations of the target's time difference off in the third.
        off = consistent[2]._replace(dto_target=consistent[2].dto_target + 10 * MEASUREMENT_ERRORS.time_difference)
        with_outlier = consistent[:2] + [off] + consistent[3:]
        cases = [
            ("consistent", consistent, None, Status.OK),
            ("own grid", consistent, twostar.FixGrid(SearchArea(30, 60, 0, 40), 0.2, 0.5), Status.OK),
            ("outlier", with_outlier, None, Status.OK),
            ("sigmas unknown", [measurement_of(s) for s in DRIFTING], None, Status.INVALID_INPUT),
        ]
        for name, measurements, grid, status in cases:
            with self.subTest(name):
                result = twostar.fix_many(measurements, grid)
                values = [v for m in measurements for v in (*m[:5], *m[5:13], tuple(m.sigmas))]
                expected = expected_multi(oracle("multi", *grid_values(grid), *values))
                self.assertEqual(tuple(result[:-1]), expected[:-1])
                self.assertEqual(tuple(map(tuple, result.fits)), expected[-1])
                self.assertIs(result.status, status)
                self.assertEqual(len(result.fits), len(measurements))
                self.assertEqual(result.position is None, status is not Status.OK)
        outlier = twostar.fix_many(with_outlier)
        self.assertEqual([fit.outlier for fit in outlier.fits].index(True), 2, outlier.fits)

    def test_no_measurement_is_invalid_input(self):
        result = twostar.fix_many([])
        self.assertIs(result.status, twostar.MultiStatus.INVALID_INPUT)
        self.assertEqual((result.position, result.fits), (None, ()))

    def test_bad_records_are_refused(self):
        good = measurement_of(EUROPE, MEASUREMENT_ERRORS)
        with self.assertRaisesRegex(TypeError, r"measurements\[1\].station2 needs 3 numbers, got 2"):
            twostar.fix_many([good, good._replace(station2=good.station2[:2])])


if __name__ == "__main__":
    unittest.main()
