"""Scenarios for the binding's tests, measured by the library's own models
through twostar_binding_oracle, and what the oracle's output means.

The oracle prints what the C interface returns for the same inputs, as text
with round-trip precision; TWOSTAR_ORACLE names it.
"""
import copy
import itertools
import math
import os
import subprocess

import twostar
from twostar import GeoPoint, SatState

GEOSTATIONARY_RADIUS = 42164172.0  # metres from the Earth's centre
FREQUENCIES = (14.25e9, 11.45e9, 14.20e9, 11.40e9)  # Hz: target up, down; reference up, down
BIASES = (1.3e-6, 0.75)  # s, Hz: equipment offsets common to target and reference


def geostationary(lon, velocity, lat=0.0):
    lon, lat = math.radians(lon), math.radians(lat)
    return SatState(GEOSTATIONARY_RADIUS * math.cos(lat) * math.cos(lon),
                    GEOSTATIONARY_RADIUS * math.cos(lat) * math.sin(lon),
                    GEOSTATIONARY_RADIUS * math.sin(lat), *velocity)


def oracle_lines(mode, *values):
    """The oracle's output for mode, its lines; values: numbers and tuples of numbers."""
    arguments = [repr(float(v)) for v in itertools.chain.from_iterable(
        v if isinstance(v, tuple) else (v,) for v in values)]
    output = subprocess.run([os.environ["TWOSTAR_ORACLE"], mode, *arguments],
                            check=True, capture_output=True, text=True).stdout
    return output.splitlines()


def oracle(mode, *values):
    """The oracle's output for mode, one list of floats per line."""
    return [[float(v) for v in line.split()] for line in oracle_lines(mode, *values)]


class Scenario:
    """Satellites, stations and reference site, with measurements of an emitter from the C++ models."""

    def __init__(self, sat1, sat2, station1, station2, ref_site, emitter, carriers=FREQUENCIES):
        self.geometry = (sat1, sat2, station1, station2, ref_site)
        self.emitter = emitter
        self.carriers = carriers
        [measured] = oracle("measure", *self.geometry, emitter, *carriers, *BIASES)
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
# West of Greenwich, outside the fixed area of fix().
WEST = Scenario(geostationary(-20.0, (0.5, -0.8, 2.4)), geostationary(-17.5, (-0.6, 0.7, -2.0)),
                GeoPoint(-9.1, 38.7, 100), GeoPoint(-8.6, 41.1, 80), GeoPoint(-15.4, 28.1, 20),
                GeoPoint(-30.0, 20.0, 0))
# Satellites at rest: no Doppler anywhere, so no frequency-difference line to cross.
AT_REST = Scenario(geostationary(10.0, (0, 0, 0)), geostationary(12.5, (0, 0, 0)), *EUROPE.geometry[2:],
                   EUROPE.emitter)




def on_the_reference_site(site):
    """EUROPE's satellites and stations with the reference at site, on the surface, and the target measured
    and carried as the reference: both residuals are exactly 0 at the grid node on site."""
    reference_carriers = FREQUENCIES[2:]
    scenario = Scenario(*EUROPE.geometry[:4], site, site, carriers=reference_carriers * 2)
    scenario.dto_target, scenario.dfo_target = scenario.dto_ref, scenario.dfo_ref
    return scenario


def measurements_of(scenario):
    """The arguments of a fix after the geometry: measurements, then carriers."""
    return (scenario.dto_target, scenario.dfo_target, scenario.dto_ref, scenario.dfo_ref, *scenario.carriers)


def expected_solution(values):
    return None if values == [999.0] * 3 else tuple(values)


def measurement_of(scenario, sigmas=twostar.ErrorSigmas(0.0, 0.0)):
    return twostar.Measurement(*scenario.geometry, *measurements_of(scenario), sigmas)


def expected_fix_solution(values):
    *point, tdoa_residual, fdoa_residual, passes, status = values
    return (expected_solution(point), tdoa_residual, fdoa_residual, int(passes), int(status))


def settings_values(grid=None, elevation_mask=0.0):
    """The oracle's SETTINGS: none for the standard settings, else the grid (None: the standard one) and mask."""
    if grid is None and elevation_mask == 0:
        return ()
    grid = grid or twostar.STANDARD_GRID
    return (tuple(grid.area), grid.tdoa_step, grid.fdoa_step, elevation_mask)


MEASUREMENT_ERRORS = twostar.ErrorSigmas(100e-9, 0.01)


def measurement_values(m):
    """A Measurement as the oracle's MEASUREMENT."""
    return (*m[:5], *m[5:13], tuple(m.sigmas))
