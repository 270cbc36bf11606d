"""Several references through the binding: calibrate, the fix and ellipse
with its corrections and the emitter's height, and scenarios with
references, against what the library and the tool say."""
import json
import math
import tempfile
import unittest
from pathlib import Path

import twostar
from twostar import CalibrationStatus, FixStatus, ReferenceEmitter

EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "scenarios"


def references_of(scenario):
    """The scenario's reference and further references as ReferenceEmitter records."""
    m, c, s = scenario.measurements, scenario.carriers, scenario.sigmas
    listed = [(scenario.ref_site, m.dto_ref, m.dfo_ref)] + [(r.site, r.dto, r.dfo) for r in scenario.references]
    return [ReferenceEmitter(site, scenario.sat1, scenario.sat2, 0.0, dto, dfo, c.f_up_ref, c.f_down_ref,
                             s.time_difference, s.frequency_difference) for site, dto, dfo in listed]


class Calibrate(unittest.TestCase):
    def setUp(self):
        self.scenario = twostar.load_scenario(EXAMPLES / "europe-references.json")
        self.deviations = [self.scenario.sigmas.sat_position] * 3 + [self.scenario.sigmas.sat_velocity] * 3

    def calibrated(self, references):
        s = self.scenario
        return twostar.calibrate(s.sat1, s.sat2, s.station1, s.station2, references, self.deviations,
                                 self.deviations)

    def test_four_references_determine_the_states_and_fix_within_the_ellipse(self):
        calibration = twostar.calibrate_scenario(self.scenario)
        self.assertIs(calibration.status, CalibrationStatus.OK)
        self.assertEqual(len(calibration.fits), 4)
        self.assertGreater(calibration.determined_combinations, 0)
        self.assertEqual(calibration.degrees_of_freedom, 6)
        report = twostar.fix_scenario(self.scenario)
        self.assertIs(report.primary.status, FixStatus.FOUND)
        quality = twostar.consider_quality(self.scenario.measurement(), report.primary.point, calibration)
        # Degrees to metres on the local plane: ample for a miss of kilometres.
        point, truth = report.primary.point, self.scenario.emitter
        miss = math.hypot((point.lat - truth.lat) * 111.2e3,
                          (point.lon - truth.lon) * 111.2e3 * math.cos(math.radians(truth.lat)))
        self.assertLess(miss, 3 * quality.quality.semi_major)
        self.assertGreater(quality.consider[0] + quality.consider[1], 0)
        self.assertGreater(quality.quality.semi_major, quality.quality.semi_minor)

    def test_one_reference_is_todays_fix_bit_for_bit(self):
        calibration = self.calibrated(references_of(self.scenario)[:1])
        self.assertIs(calibration.status, CalibrationStatus.OK)
        self.assertEqual(calibration.sat1, self.scenario.sat1)
        self.assertEqual(calibration.correction, (0.0,) * 12)
        measurement = self.scenario.measurement()
        self.assertEqual(twostar.fix_with_prior(measurement, calibration), twostar.fix_over(measurement))

    def test_bad_input_gives_a_status(self):
        good = references_of(self.scenario)
        one_site = [r._replace(site=good[0].site) for r in good]
        cases = {
            "no reference": ([], self.deviations, CalibrationStatus.INVALID_INPUT),
            "one site": (one_site, self.deviations, CalibrationStatus.ONE_SITE),
            "zero deviation": (good, [0.0] + self.deviations[1:], CalibrationStatus.SINGULAR_PRIOR),
            "not a number": ([good[0]._replace(dto=float("nan"))] + good[1:], self.deviations,
                             CalibrationStatus.INVALID_INPUT),
        }
        s = self.scenario
        for name, (references, deviations, status) in cases.items():
            with self.subTest(name):
                calibration = twostar.calibrate(s.sat1, s.sat2, s.station1, s.station2, references, deviations,
                                                deviations)
                self.assertIs(calibration.status, status)
        with self.assertRaises(TypeError):
            twostar.calibrate(s.sat1, s.sat2, s.station1, s.station2, good, [1.0] * 5, self.deviations)

    def test_the_assumed_height_moves_the_fix_onto_its_surface(self):
        measurement = self.scenario.measurement()
        report = twostar.fix_with_prior(measurement, assumed_height=1500.0)
        self.assertAlmostEqual(report.primary.point.height, 1500.0, places=3)
        shift = twostar.consider_quality(measurement, report.primary.point, assumed_height=1500.0,
                                         height_sigma=100.0).height_shift
        self.assertGreater(abs(shift[0]) + abs(shift[1]), 0.1)
        self.assertIs(twostar.fix_with_prior(measurement, assumed_height=20000.0).primary.status,
                      FixStatus.INVALID_INPUT)


    def test_the_combined_fix_keeps_the_calibrations_error(self):
        calibration = twostar.calibrate_scenario(self.scenario)
        measurement = self.scenario.measurement()
        noisy = [measurement._replace(dto_target=measurement.dto_target + k * 1e-9) for k in (-1, 0, 1)]
        combined = twostar.fix_many(noisy, calibration=calibration)
        self.assertIs(combined.status, twostar.MultiStatus.OK)
        single = twostar.consider_quality(measurement, combined.position, calibration)
        common = math.sqrt(max(single.consider[0], single.consider[1]))
        self.assertGreater(combined.semi_major, 0.9 * common)
        high = twostar.fix_many(noisy, calibration=calibration, assumed_height=1500.0)
        self.assertEqual(high.position.height, 1500.0)


class ScenarioFile(unittest.TestCase):
    def test_references_need_every_deviation(self):
        document = json.loads((EXAMPLES / "europe-references.json").read_text())
        del document["standardDeviations"]["satPositionMeters"]
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "scenario.json"
            path.write_text(json.dumps(document))
            with self.assertRaisesRegex(ValueError, 'field "references" needs "standardDeviations"'):
                twostar.load_scenario(path)


if __name__ == "__main__":
    unittest.main()
