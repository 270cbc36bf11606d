"""Reading the command-line tool's scenario files (tools/twostar/scenario.schema.json).

The tool's rules: every unit in a field's name, no field unknown or given
twice, and each problem named by its dotted field ("sat1.positionMeters"),
all problems of a file reported together.
"""
from __future__ import annotations

import collections
import difflib
import json
import math
import os
import warnings
from typing import Callable, Optional

from ._records import (STANDARD_GRID, Carriers, ReferenceObservation, ErrorSigmas, FixGrid, GeoPoint, MeasuredDifferences, SatState,
                       Scenario, SearchArea)

LATITUDES = (-90.0, 90.0)  # degrees
SITE_LONGITUDES = (-180.0, 360.0)  # degrees
LONGEST_GRID_DEGREES = 360.0  # of longitude: an area across the antimeridian is written e.g. 170..200
LOWEST_PLAUSIBLE_CARRIER_HERTZ = 1e6  # below it, a carrier is likely not in hertz, which the fix needs

CARRIER_KEYS = ("fUpTargetHertz", "fDownTargetHertz", "fUpRefHertz", "fDownRefHertz")
MEASUREMENT_KEYS = ("dtoTargetSeconds", "dfoTargetHertz", "dtoRefSeconds", "dfoRefHertz")
SATELLITE_SIGMA_KEYS = ("satPositionMeters", "satVelocityMetersPerSecond")
# The sigma of each measured difference, by its name and the old name of the sigma of the target's
# difference minus the reference's: two independent errors, root two times either.
MEASURED_DIFFERENCE_SIGMA_KEYS = (("timeDifferenceSeconds", "dtoSeconds"), ("frequencyDifferenceHertz", "dfoHertz"))

_MISSING = object()


class _Object(dict):
    """A JSON object that remembers the keys written more than once in it."""

    def __init__(self, pairs):
        super().__init__(pairs)
        self.repeated = [key for key, count in collections.Counter(key for key, _ in pairs).items() if count > 1]


class _Problems:
    def __init__(self):
        self.errors = []
        self.warnings = []  # (category, message)


def _plain(value: float) -> str:
    return "%g" % value


def _number_problem(value) -> Optional[str]:
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return "must be a number"
    try:
        return None if math.isfinite(value) else "must be finite"
    except OverflowError:  # an integer beyond the floats
        return "must be finite"


class _Fields:
    """The members of one JSON object, read by name; a problem is noted with the member's dotted name."""

    def __init__(self, members: _Object, path: str, problems: _Problems):
        self.members, self.path, self.problems, self.known = members, path, problems, []
        for key in members.repeated:
            self.error('field "%s" is given more than once' % self.name(key))

    def name(self, key: str) -> str:
        return "%s.%s" % (self.path, key) if self.path else key

    def error(self, message: str) -> None:
        self.problems.errors.append(message)

    def warn(self, category, message: str) -> None:
        self.problems.warnings.append((category, message))

    def missing(self, key: str) -> None:
        self.error('field "%s" is missing' % self.name(key))

    def _member(self, key: str, required: bool):
        self.known.append(key)
        value = self.members.get(key, _MISSING)
        if value is _MISSING and required:
            self.missing(key)
        return value

    def optional_number(self, key: str) -> Optional[float]:
        """The number, None when absent, NaN when it is not a number (an error)."""
        value = self._member(key, required=False)
        if value is _MISSING:
            return None
        problem = _number_problem(value)
        if problem:
            self.error('field "%s" %s' % (self.name(key), problem))
            return math.nan
        return float(value)

    def number(self, key: str) -> float:
        """The number; NaN when missing or not a number (an error)."""
        value = self.optional_number(key)
        if value is None:
            self.missing(key)
            return math.nan
        return value

    def triple(self, key: str) -> tuple:
        value = self._member(key, required=True)
        if value is _MISSING:
            return (math.nan,) * 3
        if not isinstance(value, list) or len(value) != 3 or any(_number_problem(v) for v in value):
            self.error('field "%s" must be an array of 3 finite numbers' % self.name(key))
            return (math.nan,) * 3
        return tuple(float(v) for v in value)

    def text(self, key: str) -> Optional[str]:
        value = self._member(key, required=False)
        if value is _MISSING:
            return None
        if not isinstance(value, str):
            self.error('field "%s" must be a string' % self.name(key))
            return None
        return value

    def identifier(self, key: str):
        value = self._member(key, required=False)
        if value is _MISSING:
            return None
        if isinstance(value, bool) or not isinstance(value, (str, int)):
            self.error('field "%s" must be a string or an integer' % self.name(key))
            return None
        return value

    def read(self, key: str, reader: Callable, required: bool):
        """reader applied to the member object; None when it is absent or not an object."""
        value = self._member(key, required)
        if value is _MISSING:
            return None
        if not isinstance(value, dict):
            self.error('field "%s" must be an object' % self.name(key))
            return None
        return reader(_Fields(value, self.name(key), self.problems))

    def in_range(self, key: str, value: float, limits: tuple) -> None:
        low, high = limits
        if not math.isnan(value) and not low <= value <= high:
            self.error('field "%s" must be between %s and %s' % (self.name(key), _plain(low), _plain(high)))

    def not_negative(self, key: str, value: Optional[float]) -> None:
        if value is not None and value < 0:
            self.error('field "%s" must not be negative' % self.name(key))

    def reject_unknown(self) -> None:
        for key in self.members:
            if key in self.known:
                continue
            message = 'unknown field "%s"' % self.name(key)
            meant = difflib.get_close_matches(key, self.known, n=1)
            self.error(message + (' (did you mean "%s"?)' % meant[0] if meant else ""))


def _orientation(f: _Fields) -> tuple:
    values = []
    for key in ("dut1Seconds", "xpArcseconds", "ypArcseconds"):
        value = f.optional_number(key)
        if value is not None and not abs(value) < 1:
            f.error('field "%s" must lie within -1 .. 1' % f.name(key))
        values.append(0.0 if value is None else value)
    f.reject_unknown()
    return tuple(values)


def _orbit_state(f: _Fields, key: str, orbit_of, epoch: Optional[float], orientation: tuple) -> SatState:
    """The state at epoch of a satellite given by "tle" or "ephemerisFile" (orbit_of gives the states)."""
    name = f.name(key)
    if epoch is None:
        f.error('field "%s" needs the instant of the measurement: give "epochUtc"' % name)
        return SatState(*(math.nan,) * 6)
    try:
        state = orbit_of([epoch], orientation)[0]
    except OSError as error:
        f.error('field "%s": %s' % (name, error))
        return SatState(*(math.nan,) * 6)
    if state.status != "ok":
        where = " (line %d)" % state.line if state.line else ""
        f.error('field "%s": %s%s at epochUtc' % (name, state.status, where))
    return state.state


def _satellite_reader(folder: str, epoch: Optional[float], orientation: tuple):
    """Reads a satellite: its state, or its orbit turned into the state at epoch by the library."""
    def read(f: _Fields) -> SatState:
        from . import ephemeris_states, tle_states
        if "tle" in f.members or "ephemerisFile" in f.members:
            lines, file = f._member("tle", required=False), f.text("ephemerisFile")
            f.reject_unknown()
            if file is not None:
                def from_file(instants, eop):
                    with open(os.path.join(folder, file), encoding="utf-8") as message:
                        return ephemeris_states(message.read(), instants, eop)
                return _orbit_state(f, "ephemerisFile", from_file, epoch, orientation)
            if not (isinstance(lines, list) and len(lines) == 2 and all(isinstance(line, str) for line in lines)):
                f.error('field "%s" must be an array of the two lines, as strings' % f.name("tle"))
                return SatState(*(math.nan,) * 6)
            return _orbit_state(f, "tle", lambda instants, eop: tle_states(*lines, instants, eop), epoch, orientation)
        state = SatState(*f.triple("positionMeters"), *f.triple("velocityMetersPerSecond"))
        f.reject_unknown()
        return state
    return read


def _site(f: _Fields) -> GeoPoint:
    point = GeoPoint(f.number("lonDegrees"), f.number("latDegrees"), f.number("heightMeters"))
    f.in_range("lonDegrees", point.lon, SITE_LONGITUDES)
    f.in_range("latDegrees", point.lat, LATITUDES)
    f.reject_unknown()
    return point


def _carriers(f: _Fields) -> Carriers:
    carriers = Carriers(*(f.number(key) for key in CARRIER_KEYS))
    warned = False
    for key, value in zip(CARRIER_KEYS, carriers):
        if value <= 0:
            f.error('field "%s" must be positive' % f.name(key))
        elif value < LOWEST_PLAUSIBLE_CARRIER_HERTZ and not warned:
            f.warn(UserWarning, 'field "%s" is %s, below 1 MHz: frequencies must be in hertz for the fix'
                   % (f.name(key), _plain(value)))
            warned = True
    f.reject_unknown()
    return carriers


def _measurements(f: _Fields) -> MeasuredDifferences:
    measured = MeasuredDifferences(*(f.number(key) for key in MEASUREMENT_KEYS))
    f.reject_unknown()
    return measured


def _area(f: _Fields) -> SearchArea:
    area = SearchArea(f.number("latMinDegrees"), f.number("latMaxDegrees"), f.number("lonMinDegrees"),
                      f.number("lonMaxDegrees"))
    f.in_range("latMinDegrees", area.lat_min, LATITUDES)
    f.in_range("latMaxDegrees", area.lat_max, LATITUDES)
    if area.lat_min > area.lat_max:
        f.error('field "%s" must not exceed "%s"' % (f.name("latMinDegrees"), f.name("latMaxDegrees")))
    if area.lon_min >= area.lon_max:
        f.error('field "%s" must be less than "%s"' % (f.name("lonMinDegrees"), f.name("lonMaxDegrees")))
    return area


def _search_area(f: _Fields) -> SearchArea:
    area = _area(f)
    f.reject_unknown()
    return area


def _grid(f: _Fields) -> FixGrid:
    area = _area(f)
    if area.lon_max - area.lon_min > LONGEST_GRID_DEGREES:
        f.error('field "%s" must not exceed "%s" + %s'
                % (f.name("lonMaxDegrees"), f.name("lonMinDegrees"), _plain(LONGEST_GRID_DEGREES)))
    steps = []
    for key, standard in (("tdoaStepDegrees", STANDARD_GRID.tdoa_step), ("fdoaStepDegrees", STANDARD_GRID.fdoa_step)):
        step = f.optional_number(key)
        if step is not None and not step > 0:
            f.error('field "%s" must be positive' % f.name(key))
        steps.append(standard if step is None else step)
    f.reject_unknown()
    return FixGrid(area, *steps)


def _sigma_of_each(f: _Fields, key: str, old_key: str) -> float:
    value, old_value = f.optional_number(key), f.optional_number(old_key)
    if value is not None and old_value is not None:
        f.error('fields "%s" and "%s" give one standard deviation twice: keep "%s" alone'
                % (f.name(key), f.name(old_key), key))
        return math.nan
    if old_value is not None:
        f.warn(DeprecationWarning,
               'field "%s" is deprecated (sigma of target minus reference); write "%s" = %s / sqrt(2), '
               'the sigma of each measured difference' % (f.name(old_key), key, old_key))
        f.not_negative(old_key, old_value)
        return old_value / math.sqrt(2)
    if value is None:
        f.missing(key)
        return math.nan
    f.not_negative(key, value)
    return value


def _sigmas(f: _Fields) -> ErrorSigmas:
    measured = [_sigma_of_each(f, key, old_key) for key, old_key in MEASURED_DIFFERENCE_SIGMA_KEYS]
    satellites = [f.optional_number(key) for key in SATELLITE_SIGMA_KEYS]
    for key, value in zip(SATELLITE_SIGMA_KEYS, satellites):
        f.not_negative(key, value)
    f.reject_unknown()
    return ErrorSigmas(*measured, *(0.0 if value is None else value for value in satellites))


def _reference(f: _Fields) -> ReferenceObservation:
    site = f.read("site", _site, required=True)
    values = [f.number("dtoSeconds"), f.number("dfoHertz")]
    carriers = [f.optional_number(key) for key in ("fUpHertz", "fDownHertz")]
    f.reject_unknown()
    return ReferenceObservation(site, *values, *(0.0 if value is None else value for value in carriers))


def _references(f: _Fields) -> tuple:
    listed = f._member("references", False)
    if listed is _MISSING:
        return ()
    if not isinstance(listed, list):
        f.error('field "%s" must be an array' % f.name("references"))
        return ()
    read = []
    for index, item in enumerate(listed):
        path = "%s[%d]" % (f.name("references"), index)
        if not isinstance(item, dict):
            f.error('field "%s" must be an object' % path)
            continue
        read.append(_reference(_Fields(item, path, f.problems)))
    return tuple(read)


def _scenario(f: _Fields, folder: str) -> Scenario:
    from ._orbits import utc_seconds
    f.text("$schema")  # lets editors find the schema
    description = f.text("description") or ""
    identifier = f.identifier("id")
    epoch_text, epoch = f.text("epochUtc"), None
    if epoch_text is not None:
        epoch = utc_seconds(epoch_text)
        if epoch is None:
            f.error('field "epochUtc" must be an instant of UTC in ISO 8601, such as "2026-12-24T12:00:00Z"')
    orientation = f.read("earthOrientation", _orientation, required=False) or (0.0, 0.0, 0.0)
    satellite = _satellite_reader(folder, epoch, orientation)
    sats = [f.read(key, satellite, required=True) for key in ("sat1", "sat2")]
    sites = [f.read(key, _site, required=True) for key in ("station1", "station2", "refSite")]
    scenario = Scenario(*sats, *sites, f.read("carriers", _carriers, required=True),
                        measurements=f.read("measurements", _measurements, required=False),
                        search_area=f.read("searchArea", _search_area, required=False),
                        grid=f.read("grid", _grid, required=False),
                        sigmas=f.read("standardDeviations", _sigmas, required=False),
                        emitter=f.read("emitter", _site, required=False),
                        description=description, id=identifier, epoch_utc=epoch,
                        references=_references(f))
    heights = [f.optional_number(key) for key in ("assumedHeightMeters", "heightSigmaMeters")]
    if heights[0] is not None:
        f.in_range("assumedHeightMeters", heights[0], (-1000, 10000))
    f.not_negative("heightSigmaMeters", heights[1])
    scenario = scenario._replace(**{name: value for name, value in zip(("assumed_height", "height_sigma"), heights)
                                    if value is not None})
    if scenario.references and not (scenario.sigmas and all(value > 0 for value in scenario.sigmas)):
        f.error('field "%s" needs "standardDeviations" with every deviation positive: the satellites\' prior and the '
                "measurements' weights" % f.name("references"))
    f.reject_unknown()
    return scenario


def _refuse_constant(name: str):
    raise ValueError("%s is not a number in JSON" % name)


def load_scenario(path) -> Scenario:
    """Reads a scenario file of the twostar command-line tool into a Scenario.

    One JSON object (tools/twostar/scenario.schema.json): sat1, sat2
    (positionMeters, velocityMetersPerSecond), station1, station2, refSite
    (lonDegrees, latDegrees, heightMeters), carriers, and optionally
    measurements, searchArea, grid, standardDeviations, emitter, description
    and id. A satellite may instead be given by its orbit, "tle" (the two
    lines) or "ephemerisFile" (relative to the file's folder), with the
    scenario's "epochUtc" (ISO 8601) and optional "earthOrientation"; its
    state is then the library's at that instant (tle_states,
    ephemeris_states). standardDeviations gives timeDifferenceSeconds and
    frequencyDifferenceHertz, the sigma of each measured difference (as
    ErrorSigmas takes it); the old dtoSeconds and dfoHertz, the sigma of the
    target's difference minus the reference's, are still read, divided by
    sqrt(2), with a DeprecationWarning.

    Raises ValueError naming the file and each problem's field ('station1.
    latDegrees must be between -90 and 90', unknown, missing, duplicate and
    mistyped fields, an old and a new name given together); OSError when the
    file cannot be read. A carrier below 1 MHz draws a UserWarning.
    """
    source = os.fspath(path)
    with open(source, encoding="utf-8-sig") as file:
        text = file.read()
    try:
        document = json.loads(text, object_pairs_hook=_Object, parse_constant=_refuse_constant)
    except json.JSONDecodeError as error:
        raise ValueError("%s: line %d column %d: %s" % (source, error.lineno, error.colno, error.msg)) from None
    except ValueError as error:
        raise ValueError("%s: %s" % (source, error)) from None
    if not isinstance(document, dict):
        raise ValueError("%s: the scenario must be a JSON object" % source)
    problems = _Problems()
    scenario = _scenario(_Fields(document, "", problems), os.path.dirname(source))
    for category, message in problems.warnings:
        warnings.warn("%s: %s" % (source, message), category, stacklevel=2)
    if problems.errors:
        raise ValueError("\n".join("%s: %s" % (source, message) for message in problems.errors))
    return scenario
