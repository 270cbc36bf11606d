"""The binding against the C interface.

The same inputs go through ctypes and, as text with round-trip precision,
through twostar_binding_oracle, which calls the library from C++; the numbers
must agree bit for bit, with 999 and a row's missing second crossing turned
into None.
"""
import contextlib
import ctypes
import itertools
import math
import unittest
from unittest import mock

import twostar
from fixtures import (AFRICA, AT_REST, EUROPE, IMPOSSIBLE, MEASUREMENT_ERRORS, TWO_CROSSINGS, Scenario,
                      expected_fix_solution, expected_solution, geostationary, measurement_of, measurement_values,
                      measurements_of, on_the_reference_site, oracle, settings_values)
from twostar import GeoPoint, SearchArea

try:
    import numpy
except ImportError:
    numpy = None

AREAS = [
    SearchArea(40, 50, 15, 25),   # around the European emitter
    SearchArea(25, 35, 25, 35),   # around the African emitter
    SearchArea(40, 50, 0, 150),   # wide enough for rows with two crossings
    SearchArea(50, 40, 0, 150),   # latitudes reversed: an empty line
]


def trace_time(scenario, area, **options):
    return twostar.trace_time_difference_line(
        *scenario.geometry, area, scenario.dto_target, scenario.dto_ref, **options)


def trace_frequency(scenario, area, **options):
    return twostar.trace_frequency_difference_line(
        *scenario.geometry, area, scenario.dfo_target, scenario.dfo_ref, *scenario.carriers, **options)


def oracle_time_line(scenario, area):
    return oracle("scx", *scenario.geometry, tuple(area), scenario.dto_target, scenario.dto_ref)


def oracle_frequency_line(scenario, area):
    return oracle("pcx", *scenario.geometry, tuple(area), scenario.dfo_target, scenario.dfo_ref, *scenario.carriers)


def by_name(rows):
    return [(row.lat, row.lon_a, row.lon_b) for row in rows]


def expected_rows(lines):
    """The oracle's counted rows as the binding's."""
    [count], *rows = lines
    assert len(rows) == count
    return [(lat, lon_a, lon_b if crossings == 2 else None) for lat, lon_a, lon_b, crossings in rows]


class LinesMatchTheCInterface(unittest.TestCase):

    def test_rows_equal_bit_for_bit(self):
        seen = {"one crossing": False, "two crossings": False, "empty": False}
        for scenario, area in itertools.product((EUROPE, AFRICA), AREAS):
            with self.subTest(emitter=scenario.emitter, area=area):
                time_line = trace_time(scenario, area)
                frequency_line = trace_frequency(scenario, area)
                self.assertEqual(by_name(time_line), expected_rows(oracle_time_line(scenario, area)))
                self.assertEqual(by_name(frequency_line), expected_rows(oracle_frequency_line(scenario, area)))
                for line in (time_line, frequency_line):
                    seen["empty"] |= not line
                    seen["one crossing"] |= any(row.lon_b is None for row in line)
                    seen["two crossings"] |= any(row.lon_b is not None for row in line)
        # The table must reach every shape of line the conversion handles.
        self.assertEqual(seen, dict.fromkeys(seen, True))

    def test_crossing_at_minus_one_is_kept(self):
        # Both residuals are exactly 0 on the reference site, the first node of the area's first row: the
        # plain line exports would read that crossing as none.
        scenario = on_the_reference_site(GeoPoint(-1.0, 45.0, 0.0))
        area = SearchArea(45, 46, -1, 1)
        for name, trace, expected in (("time", trace_time, oracle_time_line),
                                      ("frequency", trace_frequency, oracle_frequency_line)):
            with self.subTest(name):
                rows = trace(scenario, area)
                self.assertEqual(by_name(rows), expected_rows(expected(scenario, area)))
                self.assertEqual((rows[0].lat, rows[0].lon_a), (45.0, -1.0))
                if numpy is not None:
                    self.assertEqual(trace(scenario, area, as_array=True)[0, :2].tolist(), [45.0, -1.0])

    def test_short_record_is_refused(self):
        # ctypes alone would fill the missing height with zero.
        sat1, sat2, station1, station2, ref_site = EUROPE.geometry
        with self.assertRaisesRegex(TypeError, r"station2: expected 3 numbers \(lon, lat, height\), got 2"):
            twostar.trace_time_difference_line(sat1, sat2, station1, station2[:2], ref_site, AREAS[0], 0, 0)

    @unittest.skipIf(numpy is None, "numpy is not installed")
    def test_array_holds_the_rows_with_nan_for_a_missing_second_crossing(self):
        for area in (AREAS[2], AREAS[3]):
            with self.subTest(area=area):
                rows = trace_time(EUROPE, area)
                array = trace_time(EUROPE, area, as_array=True)
                self.assertEqual(array.shape, (len(rows), 3))
                self.assertEqual([(lat, lon_a, None if math.isnan(lon_b) else lon_b)
                                  for lat, lon_a, lon_b in array.tolist()], rows)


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
            measurements = measurements_of(scenario)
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
        with self.assertRaisesRegex(TypeError, r"sigmas: expected 4 numbers \(time_difference, frequency_difference, "
                                               r"sat_position, sat_velocity\), got 2"):
            twostar.fix_quality(*EUROPE.geometry, *measurements_of(EUROPE), EUROPE.emitter, (100e-9, 0.01))


class FixOverMatchesTheCInterface(unittest.TestCase):

    def test_solutions_equal_bit_for_bit(self):
        Status = twostar.FixStatus
        around_europe = twostar.FixGrid(SearchArea(40, 50, 15, 25), 0.05, 0.2)
        two_crossings = measurement_of(TWO_CROSSINGS, MEASUREMENT_ERRORS)
        cases = [
            ("standard grid", measurement_of(EUROPE), None, 0.0, (Status.FOUND, Status.NO_SECOND_CROSSING)),
            # The second crossing lies where the satellites are below the horizon.
            ("standard grid given", two_crossings, twostar.STANDARD_GRID, 0.0, (Status.FOUND, Status.NOT_VISIBLE)),
            ("no line", measurement_of(IMPOSSIBLE), None, 0.0, (Status.NO_LINE, Status.NO_LINE)),
            ("finer grid", measurement_of(EUROPE, MEASUREMENT_ERRORS), around_europe, 0.0,
             (Status.FOUND, Status.NO_SECOND_CROSSING)),
            ("written past 360", measurement_of(EUROPE), twostar.FixGrid(SearchArea(40, 50, 355, 385)), 0.0,
             (Status.FOUND, Status.NO_SECOND_CROSSING)),
            ("step not positive", measurement_of(EUROPE), around_europe._replace(tdoa_step=0.0), 0.0,
             (Status.INVALID_INPUT, Status.INVALID_INPUT)),
            # The satellites stand some 30 degrees above the emitter, and below the horizon of the second crossing.
            ("mask below the horizon", two_crossings, None, -90.0, (Status.FOUND, Status.FOUND)),
            ("mask above the emitter's satellites", two_crossings, None, 35.0,
             (Status.NOT_VISIBLE, Status.NOT_VISIBLE)),
            ("mask with a grid", measurement_of(EUROPE, MEASUREMENT_ERRORS), around_europe, 45.0,
             (Status.NOT_VISIBLE, Status.NO_SECOND_CROSSING)),
            ("mask beyond the zenith", two_crossings, None, 95.0, (Status.INVALID_INPUT, Status.INVALID_INPUT)),
        ]
        for name, measurement, grid, mask, statuses in cases:
            with self.subTest(name):
                report = twostar.fix_over(measurement, grid, mask)
                expected = oracle("fixover", *measurement_values(measurement), *settings_values(grid, mask))
                self.assertEqual(tuple(map(tuple, report)), tuple(map(expected_fix_solution, expected)))
                self.assertEqual((report.primary.status, report.secondary.status), statuses)
                for solution in report:
                    self.assertIsInstance(solution.status, Status)
                    self.assertEqual(solution.point is None,
                                     solution.status not in (Status.FOUND, Status.NOT_CONVERGED, Status.NOT_VISIBLE))
        # Over the standard grid, the points are those of the fixed-area fix.
        report = twostar.fix_over(measurement_of(TWO_CROSSINGS))
        self.assertEqual((report.primary.point, report.secondary.point),
                         tuple(twostar.fix(*TWO_CROSSINGS.geometry, *measurements_of(TWO_CROSSINGS))))
        self.assertAlmostEqual(twostar.fix_over(*cases[4][1:4]).primary.point.lon, EUROPE.emitter.lon,
                               delta=1e-6, msg="longitudes come out in (-180, 180]")

    def test_bad_records_are_refused(self):
        with self.assertRaisesRegex(TypeError, "measurement.sigmas: expected 4 numbers"):
            twostar.fix_over(measurement_of(EUROPE, (100e-9, 0.01)))
        with self.assertRaisesRegex(TypeError, r"grid: expected 3 values \(area, tdoa_step, fdoa_step\), got 2"):
            twostar.fix_over(measurement_of(EUROPE), (SearchArea(40, 50, 15, 25), 0.1))
        with self.assertRaisesRegex(TypeError,
                                    r"grid.area: expected 4 numbers \(lat_min, lat_max, lon_min, lon_max\), got 3"):
            twostar.fix_over(measurement_of(EUROPE), ((40, 50, 15), 0.1, 0.3))
        with self.assertRaisesRegex(TypeError, "elevation_mask: expected a number, got '10'"):
            twostar.fix_over(measurement_of(EUROPE), None, "10")


# The European emitter seen with the satellites drifting differently each time.
DRIFTS = [((0.4, -0.9, 2.6), (-0.7, 0.6, -1.8)), ((0.9, 0.3, -2.2), (0.5, -1.1, 1.4)),
          ((-0.3, 0.8, 1.9), (0.6, 0.4, -2.5)), ((0.2, -0.5, -2.9), (-0.4, 0.9, 2.1))]
DRIFTING = [Scenario(geostationary(10.0, v1), geostationary(12.5, v2), *EUROPE.geometry[2:], EUROPE.emitter)
            for v1, v2 in DRIFTS]


def expected_multi(line):
    """The oracle's MultiFix line as the binding's fields before its fits."""
    (*position, semi_major, semi_minor, orientation, cep50, cov_e, cov_n, cov_en, cost, dof, p_value,
     outliers, candidates, iterations, status) = line
    return (expected_solution(position), semi_major, semi_minor, orientation, cep50, cov_e, cov_n, cov_en, cost,
            int(dof), p_value, int(outliers), int(candidates), int(iterations), int(status))


class FixManyMatchesTheCInterface(unittest.TestCase):

    def test_combined_fix_equals_bit_for_bit(self):
        Status = twostar.MultiStatus
        consistent = [measurement_of(s, MEASUREMENT_ERRORS) for s in DRIFTING]
        # Ten standard deviations of the target's time difference off in the third.
        off = consistent[2]._replace(dto_target=consistent[2].dto_target + 10 * MEASUREMENT_ERRORS.time_difference)
        with_outlier = consistent[:2] + [off] + consistent[3:]
        # Copies of one measurement fit both its crossings exactly, as far as the satellites can be seen.
        copies = [measurement_of(TWO_CROSSINGS, MEASUREMENT_ERRORS)] * 3
        cases = [
            ("consistent", consistent, None, 0.0, Status.OK, None),
            ("own grid", consistent, twostar.FixGrid(SearchArea(30, 60, 0, 40), 0.2, 0.5), 0.0, Status.OK, None),
            ("outlier", with_outlier, None, 0.0, Status.OK, None),
            ("mask", consistent, None, 20.0, Status.OK, None),
            ("copies", copies, None, -90.0, Status.AMBIGUOUS, Status.AMBIGUOUS),
            ("copies, second crossing out of sight", copies, None, 0.0, Status.OK, None),
            ("emitter out of sight", consistent, None, 60.0, Status.NO_CANDIDATE, None),
            # A grid TwoStar_FIXS refuses: the binding leaves grids to the library.
            ("grid refused", consistent, twostar.FixGrid(SearchArea(30, 60, 0, 40), 0.0, 0.5), 0.0,
             Status.INVALID_INPUT, None),
        ]
        for name, measurements, grid, mask, status, alternative_status in cases:
            with self.subTest(name):
                result = twostar.fix_many(measurements, grid, mask)
                values = [v for m in measurements for v in measurement_values(m)]
                fix_line, alternative_line, *fit_lines = oracle("multi", *settings_values(grid, mask), *values)
                self.assertEqual(tuple(result[:-2]), expected_multi(fix_line))
                self.assertEqual(tuple(map(tuple, result.fits)),
                                 tuple((t, f, tn, fn, bool(o)) for t, f, tn, fn, o in fit_lines))
                self.assertIs(result.status, status)
                self.assertEqual(len(result.fits), len(measurements))
                self.assertEqual(result.position is None, status not in (Status.OK, Status.AMBIGUOUS))
                if alternative_status is None:
                    self.assertIsNone(result.alternative)
                    self.assertIsNone(expected_multi(alternative_line)[0])
                else:
                    self.assertEqual(tuple(result.alternative), expected_multi(alternative_line) + (None, None))
                    self.assertIs(result.alternative.status, alternative_status)
                    self.assertGreater(math.dist(result.position, result.alternative.position), 10)
        outlier = twostar.fix_many(with_outlier)
        self.assertEqual([fit.outlier for fit in outlier.fits].index(True), 2, outlier.fits)

    def test_no_measurement_is_invalid_input(self):
        result = twostar.fix_many([])
        self.assertIs(result.status, twostar.MultiStatus.INVALID_INPUT)
        self.assertEqual((result.position, result.fits, result.alternative), (None, (), None))

    def test_bad_records_are_refused(self):
        good = measurement_of(EUROPE, MEASUREMENT_ERRORS)
        with self.assertRaisesRegex(TypeError,
                                    r"measurements\[1\].station2: expected 3 numbers \(lon, lat, height\), got 2"):
            twostar.fix_many([good, good._replace(station2=good.station2[:2])])


if __name__ == "__main__":
    unittest.main()
