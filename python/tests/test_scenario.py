"""Scenario files: load_scenario on small files written here, with the tool's
rules, and the scenario fix against the C interface, searching where asked.
"""
import json
import math
import tempfile
import unittest
import warnings
from pathlib import Path

import twostar
from fixtures import (FREQUENCIES, MEASUREMENT_ERRORS, WEST, expected_fix_solution, measurement_values, oracle,
                      settings_values)
from twostar import Carriers, ErrorSigmas, FixGrid, MeasuredDifferences, SatState, SearchArea

EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "scenarios"


def satellite(state):
    return {"positionMeters": list(state[:3]), "velocityMetersPerSecond": list(state[3:])}


def site(point):
    return {"lonDegrees": point.lon, "latDegrees": point.lat, "heightMeters": point.height}


def area(lat_min, lat_max, lon_min, lon_max):
    return {"latMinDegrees": lat_min, "latMaxDegrees": lat_max, "lonMinDegrees": lon_min, "lonMaxDegrees": lon_max}


def document(scenario=WEST, **parts):
    """A scenario file's object for a test scenario, with parts added or replaced."""
    sat1, sat2, station1, station2, ref_site = scenario.geometry
    contents = {
        "sat1": satellite(sat1), "sat2": satellite(sat2),
        "station1": site(station1), "station2": site(station2), "refSite": site(ref_site),
        "carriers": dict(zip(("fUpTargetHertz", "fDownTargetHertz", "fUpRefHertz", "fDownRefHertz"), FREQUENCIES)),
        "measurements": {"dtoTargetSeconds": scenario.dto_target, "dfoTargetHertz": scenario.dfo_target,
                         "dtoRefSeconds": scenario.dto_ref, "dfoRefHertz": scenario.dfo_ref},
    }
    contents.update(parts)
    return contents


def changed(contents, path, value):
    """contents with the member at the dotted path set to value, or removed for None."""
    *parents, key = path.split(".")
    copy = json.loads(json.dumps(contents))
    target = copy
    for parent in parents:
        target = target[parent]
    if value is None:
        del target[key]
    else:
        target[key] = value
    return copy


SIGMAS = {"timeDifferenceSeconds": 5e-08, "frequencyDifferenceHertz": 0.02}


class ScenarioFileCase(unittest.TestCase):
    """Each test with a scenario file of its own."""

    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.path = Path(directory.name) / "scenario.json"

    def load(self, contents):
        """The scenario and the warnings loading it drew; contents: an object or the file's text."""
        self.path.write_text(contents if isinstance(contents, str) else json.dumps(contents), encoding="utf-8")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            scenario = twostar.load_scenario(self.path)
        return scenario, [(w.category, str(w.message)) for w in caught]


class ScenarioFiles(ScenarioFileCase):

    def problems(self, contents):
        with self.assertRaises(ValueError) as raised:
            self.load(contents)
        return str(raised.exception)

    def test_every_part_is_read(self):
        sat1, sat2, station1, station2, ref_site = WEST.geometry
        contents = document(
            searchArea=area(0, 45, -60, 0), grid=dict(area(10, 30, -40, -20), tdoaStepDegrees=0.05),
            standardDeviations=dict(SIGMAS, satPositionMeters=100.0), emitter=site(WEST.emitter),
            description="west of Greenwich", id=7, **{"$schema": "scenario.schema.json"})
        scenario, caught = self.load(contents)
        self.assertEqual(scenario, twostar.Scenario(
            SatState(*sat1), SatState(*sat2), station1, station2, ref_site, Carriers(*FREQUENCIES),
            MeasuredDifferences(WEST.dto_target, WEST.dfo_target, WEST.dto_ref, WEST.dfo_ref),
            SearchArea(0, 45, -60, 0), FixGrid(SearchArea(10, 30, -40, -20), 0.05, 0.3),
            ErrorSigmas(5e-08, 0.02, 100.0, 0.0), WEST.emitter, "west of Greenwich", 7))
        self.assertEqual(caught, [])

        minimal, _ = self.load(changed(document(id="pass 3"), "measurements", None))
        self.assertEqual((minimal.measurements, minimal.search_area, minimal.grid, minimal.sigmas, minimal.emitter,
                          minimal.description, minimal.id), (None, None, None, None, None, "", "pass 3"))

    def test_old_sigma_names_are_read_as_sigmas_of_each_difference(self):
        cases = [("dtoSeconds", "timeDifferenceSeconds", "time_difference"),
                 ("dfoHertz", "frequencyDifferenceHertz", "frequency_difference")]
        for old, new, field in cases:
            with self.subTest(old):
                sigmas = dict(SIGMAS)
                sigmas[old] = sigmas.pop(new)
                scenario, caught = self.load(document(standardDeviations=sigmas))
                # Target minus reference carries two independent errors.
                self.assertEqual(getattr(scenario.sigmas, field), SIGMAS[new] / math.sqrt(2))
                self.assertEqual(caught, [(DeprecationWarning, (
                    '%s: field "standardDeviations.%s" is deprecated (sigma of target minus reference); write '
                    '"%s" = %s / sqrt(2), the sigma of each measured difference' % (self.path, old, new, old)))])

    def test_carrier_below_a_megahertz_warns(self):
        _, caught = self.load(changed(document(), "carriers.fDownRefHertz", 11.4e3))
        self.assertEqual(caught, [(UserWarning, '%s: field "carriers.fDownRefHertz" is 11400, below 1 MHz: '
                                                'frequencies must be in hertz for the fix' % self.path)])

    def test_problems_name_the_field(self):
        contents = document(searchArea=area(0, 45, -60, 0), grid=area(0, 45, -60, 0),
                            standardDeviations=dict(SIGMAS), emitter=site(WEST.emitter))
        with_position_misspelt = changed(contents, "sat1.positionMeters", None)
        with_position_misspelt["sat1"]["postionMeters"] = contents["sat1"]["positionMeters"]
        cases = [
            ("misspelt", with_position_misspelt, ['unknown field "sat1.postionMeters" (did you mean "positionMeters"?)',
                                                  'field "sat1.positionMeters" is missing']),
            ("missing", changed(contents, "carriers", None), ['field "carriers" is missing']),
            ("site latitude", changed(contents, "station1.latDegrees", 91),
             ['field "station1.latDegrees" must be between -90 and 90']),
            ("emitter latitude", changed(contents, "emitter.latDegrees", -90.5),
             ['field "emitter.latDegrees" must be between -90 and 90']),
            ("site longitude", changed(contents, "refSite.lonDegrees", -181),
             ['field "refSite.lonDegrees" must be between -180 and 360']),
            ("area latitude", changed(contents, "searchArea.latMaxDegrees", 95),
             ['field "searchArea.latMaxDegrees" must be between -90 and 90']),
            ("area inverted", changed(contents, "searchArea.latMinDegrees", 50),
             ['field "searchArea.latMinDegrees" must not exceed "searchArea.latMaxDegrees"']),
            ("grid latitude", changed(contents, "grid.latMinDegrees", -100),
             ['field "grid.latMinDegrees" must be between -90 and 90']),
            ("grid past a turn", changed(contents, "grid.lonMaxDegrees", 301),
             ['field "grid.lonMaxDegrees" must not exceed "grid.lonMinDegrees" + 360']),
            ("grid step", changed(contents, "grid.fdoaStepDegrees", 0),
             ['field "grid.fdoaStepDegrees" must be positive']),
            ("short triple", changed(contents, "sat2.velocityMetersPerSecond", [1, 2]),
             ['field "sat2.velocityMetersPerSecond" must be an array of 3 finite numbers']),
            ("text for a number", changed(contents, "refSite.heightMeters", "10"),
             ['field "refSite.heightMeters" must be a number']),
            ("true for a number", changed(contents, "measurements.dfoRefHertz", True),
             ['field "measurements.dfoRefHertz" must be a number']),
            ("carrier", changed(contents, "carriers.fUpRefHertz", -1),
             ['field "carriers.fUpRefHertz" must be positive']),
            ("old and new sigma", changed(contents, "standardDeviations.dtoSeconds", 7e-8),
             ['fields "standardDeviations.timeDifferenceSeconds" and "standardDeviations.dtoSeconds" give one '
              'standard deviation twice: keep "timeDifferenceSeconds" alone']),
            ("sigma missing", changed(contents, "standardDeviations.frequencyDifferenceHertz", None),
             ['field "standardDeviations.frequencyDifferenceHertz" is missing']),
            ("sigma negative", changed(contents, "standardDeviations.satPositionMeters", -1),
             ['field "standardDeviations.satPositionMeters" must not be negative']),
            ("old sigma negative", changed(changed(contents, "standardDeviations.timeDifferenceSeconds", None),
                                           "standardDeviations.dtoSeconds", -1e-9),
             ['field "standardDeviations.dtoSeconds" must not be negative']),
            ("id", changed(contents, "id", 1.5), ['field "id" must be a string or an integer']),
            ("not an object", changed(contents, "measurements", [1, 2, 3, 4]),
             ['field "measurements" must be an object']),
            ("description", changed(contents, "description", 5), ['field "description" must be a string']),
            ("two at once", changed(changed(contents, "station2.latDegrees", 100), "sat1.spin", 1),
             ['field "station2.latDegrees" must be between -90 and 90', 'unknown field "sat1.spin"']),
        ]
        for name, case, expected in cases:
            with self.subTest(name):
                message = self.problems(case)
                self.assertEqual(sorted(message.splitlines()), sorted("%s: %s" % (self.path, e) for e in expected))

    def test_text_that_is_not_one_scenario_object(self):
        text = json.dumps(document(), indent=1)
        station = '"station1": {\n  "lonDegrees"'
        self.assertIn(station, text)
        cases = [
            ("duplicate key", text.replace(station, '"station1": {\n  "latDegrees": 0,\n  "lonDegrees"'),
             'field "station1.latDegrees" is given more than once'),
            ("duplicate member", text.replace('"station1"', '"sat1": {}, "station1"'),
             'field "sat1" is given more than once'),
            ("NaN", text.replace(repr(WEST.dto_ref), "NaN"), "NaN is not a number in JSON"),
            ("not JSON", text.replace(station, station + " 0"),
             "line %d column 16: Expecting ':' delimiter" % (text[:text.index(station)].count("\n") + 2)),
            ("two documents", text + text, "Extra data"),
            ("an array", "[%s]" % text, "the scenario must be a JSON object"),
        ]
        for name, case, expected in cases:
            with self.subTest(name):
                message = self.problems(case)
                self.assertTrue(message.startswith("%s: " % self.path), message)
                self.assertIn(expected, message)

    def test_example_files_load_and_fix(self):
        files = [path for path in sorted(EXAMPLES.glob("*.json"))
                 if "sat1" in json.loads(path.read_text()) and "scenarios" not in json.loads(path.read_text())]
        self.assertGreaterEqual(len(files), 4)
        for path in files:
            with self.subTest(path.name), warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)  # while the examples carry the old names
                scenario = twostar.load_scenario(path)
                if scenario.measurements is not None:
                    self.assertIs(twostar.fix_scenario(scenario).primary.status, twostar.FixStatus.FOUND)


class ScenarioFixSearchesWhereAsked(ScenarioFileCase):

    def test_grid_else_search_area_else_standard_grid(self):
        sigmas = {"timeDifferenceSeconds": MEASUREMENT_ERRORS.time_difference,
                  "frequencyDifferenceHertz": MEASUREMENT_ERRORS.frequency_difference}
        west = SearchArea(0, 45, -60, 0)
        Status = twostar.FixStatus
        cases = [
            ("grid", document(grid=dict(area(*west), tdoaStepDegrees=0.05, fdoaStepDegrees=0.2),
                              searchArea=area(40, 60, 0, 40)),
             FixGrid(west, 0.05, 0.2), 0.0, Status.FOUND),
            ("search area", document(searchArea=area(*west), standardDeviations=sigmas), FixGrid(west, 0.1, 0.3),
             0.0, Status.FOUND),
            ("neither", document(), None, 0.0, Status.NO_LINE),
            # The satellites stand some 64 degrees above the emitter.
            ("mask", document(searchArea=area(*west)), FixGrid(west, 0.1, 0.3), 70.0, Status.NOT_VISIBLE),
        ]
        for name, contents, grid, mask, status in cases:
            with self.subTest(name):
                scenario, _ = self.load(contents)
                report = twostar.fix_scenario(scenario, elevation_mask=mask)
                expected = oracle("fixover", *measurement_values(scenario.measurement()), *settings_values(grid, mask))
                self.assertEqual(tuple(map(tuple, report)), tuple(map(expected_fix_solution, expected)))
                self.assertIs(report.primary.status, status)
                if report.primary.point is not None:
                    self.assertAlmostEqual(report.primary.point.lon, WEST.emitter.lon, delta=1e-6)
                    self.assertAlmostEqual(report.primary.point.lat, WEST.emitter.lat, delta=1e-6)
        # The fixed-area fix cannot see this emitter: the reason the scenario fix exists.
        self.assertIsNone(twostar.fix(*scenario.measurement()[:13]).primary)

    def test_scenario_without_measurements_is_refused(self):
        scenario, _ = self.load(changed(document(), "measurements", None))
        with self.assertRaisesRegex(ValueError, 'no "measurements"'):
            twostar.fix_scenario(scenario)


if __name__ == "__main__":
    unittest.main()
