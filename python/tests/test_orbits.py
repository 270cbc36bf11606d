"""The binding's orbits: states from two-line elements and ephemeris messages against the states pinned from
python3-sgp4 and skyfield (tests/data/), their statuses, and scenario files that give satellites by their orbit."""
import json
import math
import unittest
from pathlib import Path

import twostar
from twostar import EarthOrientation

DATA = Path(__file__).resolve().parents[2] / "tests" / "data"
EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "scenarios"


def pinned():
    """The table's element sets and rows (see tests/data/make_orbit_states.py)."""
    sets, rows = [], []
    for line in (DATA / "orbit_states.txt").read_text().splitlines():
        if line.startswith("# tle ") and ": " in line:
            sets.append(line.split(": ", 1)[1].split(" | "))
        elif not line.startswith("#"):
            rows.append([float(value) for value in line.split()])
    return sets, rows


class TleStates(unittest.TestCase):

    def test_agree_with_the_pinned_states_within_a_millimetre(self):
        sets, rows = pinned()
        for row in rows:
            with self.subTest(satellite=int(row[0]), at=row[1]):
                state = twostar.tle_states(*sets[int(row[0])], [row[1]], EarthOrientation(*row[2:5]))[0]
                self.assertEqual(state.status, "ok")
                self.assertLess(math.dist(state.state[:3], row[11:14]), 1e-3)
                self.assertLess(math.dist(state.state[3:], row[14:17]), 1e-3)

    def test_name_the_fault_and_its_line(self):
        line1, line2 = pinned()[0][2]
        broken = line2[:10] + ("3" if line2[10] != "3" else "4") + line2[11:]
        at = [twostar.utc_seconds("2026-12-24T12:00:00Z")]
        self.assertEqual(twostar.tle_states(line1, broken, at)[0][1:], ("checksum", 2))
        self.assertEqual(twostar.tle_states(line1[:-1], line2, at)[0][1:], ("lineLength", 1))
        far = twostar.tle_states(line1, line2, [at[0] + 40 * 86400, at[0]])
        self.assertEqual([s.status for s in far], ["farFromEpoch", "ok"])
        with self.assertRaises(ValueError):
            twostar.tle_states(line1, line2, [math.nan])


class EphemerisStates(unittest.TestCase):

    def test_inside_and_outside_the_span(self):
        text = (DATA / "geo_gcrf.oem").read_text()
        start = twostar.utc_seconds("2026-12-24T12:00:00Z")
        inside, outside = twostar.ephemeris_states(text, [start + 1800, start - 1], EarthOrientation(0.0712))
        self.assertEqual(inside.status, "ok")
        self.assertGreater(math.hypot(*inside.state[:3]), 4.2e7)
        self.assertEqual(outside.status, "outsideSpan")
        unsorted = text.replace("2026-12-24T12:30:00.000", "2026-12-24T12:15:00.000")
        self.assertEqual(twostar.ephemeris_states(unsorted, [start])[0][1:], ("unsorted", 21))

    def test_utc_seconds_reads_both_date_forms(self):
        self.assertEqual(twostar.utc_seconds("2026-12-24T12:00:00Z"), 1798113600)
        self.assertEqual(twostar.utc_seconds("2026-358T12:00:00.5Z"), 1798113600.5)
        self.assertIsNone(twostar.utc_seconds("2026-12-24 noon"))


class ScenarioOrbits(unittest.TestCase):

    def test_a_scenario_of_elements_takes_their_states_at_its_epoch(self):
        path = EXAMPLES / "geostationary-tle.json"
        document = json.loads(path.read_text())
        scenario = twostar.load_scenario(path)
        self.assertEqual(scenario.epoch_utc, twostar.utc_seconds(document["epochUtc"]))
        expected = twostar.tle_states(*document["sat1"]["tle"], [scenario.epoch_utc],
                                      EarthOrientation(*document["earthOrientation"].values()))[0]
        self.assertEqual(scenario.sat1, expected.state)
        self.assertIs(twostar.fix_scenario(scenario).primary.status, twostar.FixStatus.FOUND)


if __name__ == "__main__":
    unittest.main()
