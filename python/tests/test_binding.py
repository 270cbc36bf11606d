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


if __name__ == "__main__":
    unittest.main()
