"""check(): an analyst's mistakes found by their codes, the findings bit for
bit those of the C interface (with its sentences), and the scenario fix that
checks first.
"""
import math
import unittest
import warnings

import twostar
from fixtures import EUROPE, MEASUREMENT_ERRORS, Scenario, measurement_of, measurement_values, oracle_lines
from twostar import CheckCode, CheckFinding, GeoPoint, Severity

EARTH_ROTATION = 7.2921151467e-5  # rad/s, about the z axis

GOOD = measurement_of(EUROPE, MEASUREMENT_ERRORS)
# A station far east of the satellites, which still sees its satellite low above the horizon.
FAR_EAST = measurement_of(Scenario(*EUROPE.geometry[:2], GeoPoint(85.0, 15.0, 120), *EUROPE.geometry[3:],
                                   EUROPE.emitter), MEASUREMENT_ERRORS)


def in_kilometres(sat):
    return sat._replace(x=sat.x / 1e3, y=sat.y / 1e3, z=sat.z / 1e3)


def inertial(sat):
    """The satellite's velocity in the inertial frame: its Earth-fixed one plus the Earth's rotation at it."""
    return sat._replace(vx=sat.vx - EARTH_ROTATION * sat.y, vy=sat.vy + EARTH_ROTATION * sat.x)


def swapped(point):
    return point._replace(lon=point.lat, lat=point.lon)


MISTAKES = [
    # name, measurement, emitter, expected (code, fits_as) in rising order of code
    ("plausible", GOOD, None, []),
    ("plausible with its emitter", GOOD, EUROPE.emitter, []),
    ("positions in kilometres", GOOD._replace(sat1=in_kilometres(GOOD.sat1), sat2=in_kilometres(GOOD.sat2)), None,
     [(CheckCode.SAT1_RADIUS, 3), (CheckCode.SAT2_RADIUS, 3)]),
    ("time differences in microseconds", GOOD._replace(dto_target=GOOD.dto_target * 1e6, dto_ref=GOOD.dto_ref * 1e6),
     None, [(CheckCode.TIME_DIFFERENCE_UNREACHABLE, -6)]),
    ("carriers in megahertz", GOOD._replace(**{name: getattr(GOOD, name) / 1e6 for name in GOOD._fields[9:13]}), None,
     [(CheckCode.CARRIER_UP_TARGET, 6), (CheckCode.CARRIER_DOWN_TARGET, 6), (CheckCode.CARRIER_UP_REF, 6),
      (CheckCode.CARRIER_DOWN_REF, 6)]),
    ("inertial velocities", GOOD._replace(sat1=inertial(GOOD.sat1), sat2=inertial(GOOD.sat2)), None,
     [(CheckCode.SAT1_INERTIAL_VELOCITY, 0), (CheckCode.SAT2_INERTIAL_VELOCITY, 0)]),
    ("station far east of the satellites", FAR_EAST, None, []),
    ("its longitude and latitude swapped", FAR_EAST._replace(station1=swapped(FAR_EAST.station1)), None,
     [(CheckCode.SAT1_BELOW_HORIZON_OF_STATION1, 0)]),
    ("latitude 95", GOOD._replace(station2=GOOD.station2._replace(lat=95.0)), None,
     [(CheckCode.STATION2_LATITUDE, 0)]),
    ("emitter beyond the satellites' horizon", GOOD, GeoPoint(100.0, 85.0, 0.0),
     [(CheckCode.SAT1_BELOW_HORIZON_OF_EMITTER, 0), (CheckCode.SAT2_BELOW_HORIZON_OF_EMITTER, 0)]),
    # A distance from the Earth's centre for a height: a warning, the station's leg barely matters to the fix.
    ("height from the Earth's centre", GOOD._replace(station1=GOOD.station1._replace(height=6.4e6)), None,
     [(CheckCode.STATION1_HEIGHT, 0)]),
    # The binding leaves sigmas that are not numbers to the check, which names them.
    ("sigma not a number", GOOD._replace(sigmas=MEASUREMENT_ERRORS._replace(time_difference=math.nan)), None,
     [(CheckCode.SIGMAS_INVALID, 0)]),
]




def mistake(name):
    """The measurement and emitter of the case of MISTAKES with this name."""
    [(measurement, emitter)] = [(m, e) for case, m, e, _ in MISTAKES if case == name]
    return measurement, emitter


def oracle_findings(measurement, emitter):
    """The findings of the C interface, with TwoStar_EXPLAIN's sentences."""
    count, *lines = oracle_lines("check", *measurement_values(measurement), *([] if emitter is None else [emitter]))
    assert len(lines) == 2 * int(count)
    findings = []
    for numbers, message in zip(lines[::2], lines[1::2]):
        code, severity, value, limit, fits_as = numbers.split()
        findings.append((int(code), int(severity), float(value), float(limit), int(fits_as), message))
    return findings


class CheckFindsMistakes(unittest.TestCase):

    def test_each_mistake_gives_its_codes(self):
        for name, measurement, emitter, expected in MISTAKES:
            with self.subTest(name):
                findings = twostar.check(measurement, emitter)
                self.assertEqual([(f.code, f.fits_as) for f in findings], expected, findings)
                for finding in findings:
                    self.assertIsInstance(finding, CheckFinding)
                    self.assertIs(type(finding.code), CheckCode)
                    self.assertIs(type(finding.severity), Severity)

    def test_findings_equal_the_c_interfaces(self):
        names = ["positions in kilometres", "time differences in microseconds", "inertial velocities",
                 "emitter beyond the satellites' horizon", "height from the Earth's centre", "sigma not a number"]
        for name in names:
            measurement, emitter = mistake(name)
            with self.subTest(name):
                self.assertEqual([tuple(f) for f in twostar.check(measurement, emitter)],
                                 oracle_findings(measurement, emitter))

    def test_every_code_fits_in_one_call(self):
        self.assertEqual(len(CheckCode), twostar._native.CHECK_MAX_FINDINGS)

    def test_bad_records_are_refused(self):
        with self.assertRaisesRegex(TypeError, r"^emitter: expected 3 numbers \(lon, lat, height\), got 2$"):
            twostar.check(GOOD, (21.0, 45.0))
        with self.assertRaisesRegex(TypeError, r"^measurement.sat1: expected 6 numbers"):
            twostar.check(GOOD._replace(sat1=GOOD.sat1[:3]))


def scenario_of(measurement, emitter=None):
    """A scenario record of a measurement, searched around Europe."""
    return twostar.Scenario(*measurement[:5], twostar.Carriers(*measurement[9:13]),
                            twostar.MeasuredDifferences(*measurement[5:9]), twostar.SearchArea(30, 60, 0, 40),
                            sigmas=measurement.sigmas, emitter=emitter)


class ScenarioFixChecksFirst(unittest.TestCase):

    def fix(self, scenario, **options):
        """The scenario's fix and the warnings it drew."""
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            report = twostar.fix_scenario(scenario, **options)
        return report, caught

    def test_errors_raise_with_the_librarys_words(self):
        cases = [("positions in kilometres", scenario_of(*mistake("positions in kilometres")),
                  ["sat1Radius", "sat2Radius"]),
                 ("its emitter beyond the satellites' horizon",
                  scenario_of(*mistake("emitter beyond the satellites' horizon")),
                  ["sat1BelowHorizonOfEmitter", "sat2BelowHorizonOfEmitter"])]
        for name, scenario, names in cases:
            with self.subTest(name):
                messages = [f.message for f in twostar.check(scenario.measurement(), scenario.emitter)]
                with self.assertRaises(ValueError) as raised:
                    twostar.fix_scenario(scenario)
                self.assertEqual(str(raised.exception).splitlines(),
                                 ["%s: %s" % pair for pair in zip(names, messages)])
                report, caught = self.fix(scenario, check=False)
                self.assertEqual(report, twostar.fix_over(scenario.measurement(), scenario.fix_grid()))
                self.assertEqual(caught, [])

    def test_warnings_are_issued_and_the_fix_goes_on(self):
        scenario = scenario_of(mistake("height from the Earth's centre")[0], EUROPE.emitter)
        [finding] = twostar.check(scenario.measurement(), scenario.emitter)
        report, caught = self.fix(scenario)
        self.assertEqual([(w.category, str(w.message)) for w in caught],
                         [(twostar.TwoStarWarning, "station1Height: " + finding.message)])
        self.assertEqual(caught[0].filename, __file__, "the warning names the caller of fix_scenario")
        self.assertIs(report.primary.status, twostar.FixStatus.FOUND)
        self.assertTrue(issubclass(twostar.TwoStarWarning, UserWarning))
        _, unchecked = self.fix(scenario, check=False)
        self.assertEqual(unchecked, [])


if __name__ == "__main__":
    unittest.main()
