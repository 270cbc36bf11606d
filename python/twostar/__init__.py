"""Locate a ground emitter from one signal relayed by two satellites.

A ctypes binding of libtwostar. Units throughout: degrees (longitude east,
latitude north), metres, seconds, metres per second; satellite states are
Earth-centred, Earth-fixed. Frequencies and frequency differences share one
unit: the lines accept any, the fix needs hertz.

Records may be given as the named tuples below or as any sequence of the same
numbers in the same order. A record of the wrong length or a value that is
not a number is a TypeError, a standard deviation that is negative or not
finite a ValueError; each names the argument and field ("station1.lat").

check finds the unit and frame mistakes of a measurement before it is fixed.
load_scenario reads the command-line tool's scenario files; fix_scenario
checks one and fixes it where it asks to be searched; fix_batch fixes many
measurements on several threads. The fixes take an elevation mask: a solution
from which a satellite stands below it cannot be the emitter.

The library is found through the environment variable TWOSTAR_LIBRARY (a
path), else next to this package, else in the directory its installation
recorded, else by the system's loader; or call load_library(path) before
anything else. __version__ is the library's version.
"""
from __future__ import annotations

import ctypes
import importlib.util
import os
import warnings
from typing import Optional

from . import _arguments, _calibration, _native
from ._calibration import Calibration, CalibrationStatus, ConsiderQuality, ReferenceEmitter
from ._config import VERSION as __version__
from ._records import (STANDARD_GRID, BatchFix, BatchSolutions, Carriers, CheckCode, CheckFinding, ErrorSigmas, Fix,
                       FixGrid, FixQuality, FixReport, FixSolution, FixStatus, GeoPoint, MeasuredDifferences,
                       Measurement, MeasurementFit, MultiFix, MultiStatus, QualityStatus, ReferenceObservation, Row,
                       SatState, Scenario, SearchArea, Severity)
from ._orbits import EarthOrientation, OrbitState, utc_seconds
from ._scenario import load_scenario

__all__ = [
    "SatState", "GeoPoint", "SearchArea", "Row", "Fix", "ErrorSigmas", "FixQuality", "QualityStatus",
    "trace_time_difference_line", "trace_frequency_difference_line", "fix", "fix_quality", "load_library",
    "Measurement", "FixGrid", "STANDARD_GRID", "FixStatus", "FixSolution", "FixReport", "fix_over",
    "MultiStatus", "MeasurementFit", "MultiFix", "fix_many",
    "CheckCode", "Severity", "CheckFinding", "check", "TwoStarWarning",
    "Scenario", "Carriers", "MeasuredDifferences", "load_scenario", "fix_scenario",
    "BatchFix", "BatchSolutions", "MEASUREMENT_COLUMNS", "fix_batch",
    "EarthOrientation", "OrbitState", "utc_seconds", "tle_states", "ephemeris_states",
    "ReferenceEmitter", "Calibration", "CalibrationStatus", "ConsiderQuality", "ReferenceObservation", "calibrate",
    "fix_with_prior", "consider_quality", "calibrate_scenario",
]

# The columns of a numpy array of measurements for fix_batch: the Measurement's fields, records spelt out.
MEASUREMENT_COLUMNS = tuple(
    ["%s.%s" % (name, field) for name, kind in zip(Measurement._fields, _arguments.SITE_KINDS)
     for field in kind._fields]
    + list(_arguments.SCALAR_FIELDS) + ["sigmas.%s" % field for field in ErrorSigmas._fields])
_COLUMNS_WITHOUT_SIGMAS = len(MEASUREMENT_COLUMNS) - len(ErrorSigmas._fields)

_loaded: Optional[tuple] = None  # (library, path) once loaded


def load_library(path: Optional[str] = None) -> str:
    """Loads libtwostar, from path if given, and returns where it came from.

    Every later call uses this library. Without a path, the search described
    in the module's documentation applies. Raises OSError when nothing loads.
    """
    global _loaded
    _loaded = _native.open_library(path)
    return _loaded[1]


def _library() -> ctypes.CDLL:
    if _loaded is None:
        load_library()
    return _loaded[0]


def _numpy(needed_by: str):
    try:
        import numpy
    except ImportError as error:
        raise ImportError("%s needs numpy" % needed_by) from error
    return numpy


def _sites(sat1, sat2, station1, station2, ref_site):
    records = [_arguments.record(kind, values, name) for kind, values, name in zip(
        _arguments.SITE_KINDS, (sat1, sat2, station1, station2, ref_site), Measurement._fields)]
    return [ctypes.byref(record) for record in records]


def _geometry(sat1, sat2, station1, station2, ref_site, area):
    return _sites(sat1, sat2, station1, station2, ref_site) + [
        ctypes.byref(_arguments.record(SearchArea, area, "area"))]


def _scalars(**values) -> list:
    return [_arguments.number(value, name) for name, value in values.items()]


def _row_list(rows, count: int) -> list:
    records = ctypes.cast(rows, ctypes.POINTER(_native.CountedRow))
    return [Row(r.lat, r.lonA, r.lonB if r.crossings == 2 else None) for r in records[:count]]


def _row_array(rows, count: int):
    numpy = _numpy("as_array=True")
    if count == 0:
        return numpy.empty((0, 3))
    # The counted rows hold NaN already where a row has one crossing; their count is left out.
    return numpy.ctypeslib.as_array(rows, shape=(count, len(_native.CountedRow._fields_)))[:, :3].copy()


def _trace(export, geometry, measurements, as_array: bool):
    rows, count = _native.RowArray(), ctypes.c_int(0)
    library = _library()
    try:
        getattr(library, export)(*geometry, *measurements, ctypes.byref(rows), ctypes.byref(count))
        return (_row_array if as_array else _row_list)(rows, count.value)
    finally:
        library.freeBuff(rows)  # a null array is accepted


def trace_time_difference_line(sat1, sat2, station1, station2, ref_site, area,
                               dto_target: float, dto_ref: float, *, as_array: bool = False):
    """Traces the time-difference line in area, in 0.1-degree rows and cells.

    sat1, sat2: SatState (only the positions are used); station1, station2:
    GeoPoint of the stations receiving satellite 1 and 2; ref_site: GeoPoint of
    the reference emitter; area: SearchArea. dto_target, dto_ref: measured time
    differences in seconds, arrival via satellite 2 minus via satellite 1.

    Returns a list of Row in rising latitude, empty when nothing was found:
    lon_a the first crossing, lon_b the second or None where the row has one.
    Every crossing is kept, one at exactly -1 degrees too. With as_array=True
    (needs numpy) a float array of shape (rows, 3) instead, lon_b NaN where
    the row has one crossing.
    """
    geometry = _geometry(sat1, sat2, station1, station2, ref_site, area)
    return _trace("TwoStar_SCXN", geometry, _scalars(dto_target=dto_target, dto_ref=dto_ref), as_array)


def trace_frequency_difference_line(sat1, sat2, station1, station2, ref_site, area,
                                    dfo_target: float, dfo_ref: float,
                                    f_up_target: float, f_down_target: float,
                                    f_up_ref: float, f_down_ref: float, *, as_array: bool = False):
    """Traces the frequency-difference line in area, in 0.3-degree rows and cells.

    As trace_time_difference_line, the satellites' velocities used too, with
    dfo_target, dfo_ref the measured frequency differences (arrival via
    satellite 2 minus via satellite 1) and the carrier frequencies of the
    target and the reference signal; all six in one unit, any unit.
    """
    geometry = _geometry(sat1, sat2, station1, station2, ref_site, area)
    measurements = _scalars(dfo_target=dfo_target, dfo_ref=dfo_ref, f_up_target=f_up_target,
                            f_down_target=f_down_target, f_up_ref=f_up_ref, f_down_ref=f_down_ref)
    return _trace("TwoStar_PCXN", geometry, measurements, as_array)


def _solution(point) -> Optional[GeoPoint]:
    values = (point.lon, point.lat, point.height)
    return None if values == (_native.NO_SOLUTION,) * 3 else GeoPoint(*values)


def fix(sat1, sat2, station1, station2, ref_site,
        dto_target: float, dfo_target: float, dto_ref: float, dfo_ref: float,
        f_up_target: float, f_down_target: float, f_up_ref: float, f_down_ref: float) -> Fix:
    """Locates the emitter where the two lines cross, refined on the ellipsoid.

    The fixed-area fix: both lines are always traced over latitudes -60..60
    and longitudes 0..150 degrees east, so an emitter elsewhere (west of
    Greenwich, say) has no solution here. fix_over searches any grid, and
    fix_scenario a scenario's grid or search area.

    Records as for the lines. Note the order of the measurements: the target's
    time difference (s) and frequency difference, then the reference's; the
    frequency differences and the carrier frequencies in hertz.

    Returns Fix(primary, secondary): primary where the lines come closest,
    secondary at a second crossing away from it; either None where there is
    no such solution.
    """
    geometry = _geometry(sat1, sat2, station1, station2, ref_site, (0, 0, 0, 0))
    measurements = _scalars(dto_target=dto_target, dfo_target=dfo_target, dto_ref=dto_ref, dfo_ref=dfo_ref,
                            f_up_target=f_up_target, f_down_target=f_down_target, f_up_ref=f_up_ref,
                            f_down_ref=f_down_ref)
    result = _native.FixResult()
    _library().TwoStar_DTFO_DW(*geometry, *measurements, ctypes.byref(result))
    return Fix(_solution(result.primary), _solution(result.secondary))


def fix_quality(sat1, sat2, station1, station2, ref_site,
                dto_target: float, dfo_target: float, dto_ref: float, dfo_ref: float,
                f_up_target: float, f_down_target: float, f_up_ref: float, f_down_ref: float,
                point: Optional[GeoPoint], sigmas: ErrorSigmas) -> FixQuality:
    """How well point, a solution of fix() with the same inputs, is determined.

    The errors in sigmas (an ErrorSigmas, each finite and not negative) are
    carried to first order through the measurement models onto the local
    horizontal plane at point; a satellite's error enters the target's and
    the reference's term alike, and its common part cancels as it does in
    the fix. Measurements and records as for fix(); the frequencies,
    frequency differences and sigmas.frequency_difference share one unit.
    point may be None (a missing solution): the status is then INVALID_INPUT.

    Returns a FixQuality; see there for the units and for what a status other
    than OK leaves in the fields.
    """
    at = _arguments.record(GeoPoint, (_native.NO_SOLUTION,) * 3 if point is None else point, "point")
    errors = _arguments.sigmas(sigmas, "sigmas")
    measurements = _scalars(dto_target=dto_target, dfo_target=dfo_target, dto_ref=dto_ref, dfo_ref=dfo_ref,
                            f_up_target=f_up_target, f_down_target=f_down_target, f_up_ref=f_up_ref,
                            f_down_ref=f_down_ref)
    result = _native.FixQuality()
    _library().TwoStar_ERR(*_sites(sat1, sat2, station1, station2, ref_site), *measurements,
                           ctypes.byref(at), ctypes.byref(errors), ctypes.byref(result))
    values = [getattr(result, name) for name, _ in _native.FixQuality._fields_]
    return FixQuality(*values[:-1], QualityStatus(values[-1]))


def _fix_solution(s) -> FixSolution:
    return FixSolution(_solution(s.point), s.tdoaResidual, s.fdoaResidual, s.passes, FixStatus(s.status))


def fix_over(measurement, grid=None, elevation_mask: float = 0.0) -> FixReport:
    """The fix of fix() over a grid of your choosing, with a status for each solution.

    measurement: a Measurement (or a sequence of its values; sigmas may be left
    out); grid: a FixGrid, or None for STANDARD_GRID, with which the points are
    exactly those of fix() but for their order where fix()'s primary cannot be
    seen, and for a crossing fix() misses where a line runs along the rows
    (see TwoStar_FIX). elevation_mask: degrees, -90..90; a solution from which
    either satellite stands lower above the horizon is NOT_VISIBLE, and never
    the primary while the other solution can be seen (0, the default, is the
    horizon itself). The final residuals are those of the position the
    refinement ended at; a solution is NOT_CONVERGED when one exceeds 1/100 of
    its standard deviation as measurement.sigmas gives it, or, where that is 0,
    the model's rounding. A grid or mask out of range makes both solutions
    INVALID_INPUT.

    Returns FixReport(primary, secondary) of FixSolution.
    """
    record = _arguments.measurement(measurement, "measurement")
    settings = _arguments.settings(grid, elevation_mask)
    report = _native.FixReport()
    _library().TwoStar_FIXS(ctypes.byref(record), ctypes.byref(settings), ctypes.byref(report))
    return FixReport(_fix_solution(report.primary), _fix_solution(report.secondary))


def calibrate(sat1, sat2, station1, station2, references, sat1_covariance, sat2_covariance) -> Calibration:
    """Corrections to both satellites' states and the station pair's offsets
    from reference emitters at known sites (TwoStar_CALIBRATE).

    sat1, sat2: the a-priori SatState at the epoch; references: a sequence
    of ReferenceEmitter, at least one; sat1_covariance, sat2_covariance:
    each satellite's a-priori covariance over x, y, z (m), vx, vy, vz (m/s),
    36 numbers row by row, or 6 standard deviations for a diagonal one.

    One reference leaves the states as given and today's fix bit for bit;
    several determine combinations of the states too (determined,
    determined_combinations). Returns a Calibration; see CalibrationStatus
    for what each status leaves. A record of the wrong length is a TypeError.
    """
    return _calibration.calibrate(_library(), sat1, sat2, station1, station2, references, sat1_covariance,
                                  sat2_covariance)


def fix_with_prior(measurement, calibration: Optional[Calibration] = None, assumed_height: float = 0.0,
                   height_sigma: float = 0.0, grid=None, elevation_mask: float = 0.0) -> FixReport:
    """fix_over with a calibration's corrections and at the emitter's assumed
    height above the ellipsoid (TwoStar_FIXC): measurement is the target's,
    its satellites' states at the epoch; with calibration=None and height 0
    the report is fix_over's bit for bit. An unusable calibration or a
    height outside -1000..10000 m makes both solutions INVALID_INPUT."""
    record = _arguments.measurement(measurement, "measurement")
    settings = _arguments.settings(grid, elevation_mask)
    fix_prior = _calibration.prior(calibration, assumed_height, height_sigma)
    report = _native.FixReport()
    _library().TwoStar_FIXC(ctypes.byref(record), ctypes.byref(fix_prior), ctypes.byref(settings),
                            ctypes.byref(report))
    return FixReport(_fix_solution(report.primary), _fix_solution(report.secondary))


def consider_quality(measurement, point, calibration: Optional[Calibration] = None, assumed_height: float = 0.0,
                     height_sigma: float = 0.0) -> ConsiderQuality:
    """The error ellipse at point with the errors a calibration leaves in the
    states and offsets, correlated between the two lines, and the height
    sigma's share (TwoStar_ERRC). Without a calibration and height sigma its
    quality is fix_quality's."""
    record = _arguments.measurement(measurement, "measurement")
    return _calibration.consider_quality(_library(), record, point,
                                         _calibration.prior(calibration, assumed_height, height_sigma))


def calibrate_scenario(scenario: Scenario) -> Calibration:
    """The calibration of a scenario with references: its ref_site and every
    further reference, at the scenario's instant, with its sigmas as the
    satellites' prior (diagonal) and the measurements' weights."""
    measured = scenario.measurements
    sigmas, carriers = scenario.sigmas, scenario.carriers
    if measured is None or sigmas is None:
        raise ValueError("calibrating a scenario needs its measurements and sigmas")

    def reference(site, dto, dfo, f_up, f_down):
        return ReferenceEmitter(site, scenario.sat1, scenario.sat2, 0.0, dto, dfo, f_up, f_down,
                                sigmas.time_difference, sigmas.frequency_difference)

    references = [reference(scenario.ref_site, measured.dto_ref, measured.dfo_ref, carriers.f_up_ref,
                            carriers.f_down_ref)]
    references += [reference(r.site, r.dto, r.dfo, r.f_up or carriers.f_up_ref, r.f_down or carriers.f_down_ref)
                   for r in scenario.references]
    deviations = [sigmas.sat_position] * 3 + [sigmas.sat_velocity] * 3
    return calibrate(scenario.sat1, scenario.sat2, scenario.station1, scenario.station2, references, deviations,
                     deviations)


def _explained(library: ctypes.CDLL, finding: _native.CheckFinding) -> CheckFinding:
    size = library.TwoStar_EXPLAIN(finding, None, 0) + 1  # the sentence's length, as snprintf's
    text = ctypes.create_string_buffer(size)
    library.TwoStar_EXPLAIN(finding, text, size)
    return CheckFinding(CheckCode(finding.code), Severity(finding.severity), finding.value, finding.limit,
                        finding.fitsAs, text.value.decode("ascii"))


def check(measurement, emitter=None) -> list:
    """Whether a measurement is plausible, before it is fixed.

    Catches the unit and frame mistakes that give a confident wrong fix or
    none at all: satellite positions in kilometres, inertial velocities, a
    time difference in microseconds, carriers in megahertz, a site below the
    horizon of its satellite (longitude and latitude swapped, often), a
    latitude beyond a pole, and numbers that are not finite. measurement: a
    Measurement (or the sequence of its values), its sigmas judged here rather
    than refused; emitter: the true emitter's GeoPoint when it is known (a
    simulation, a known transmitter), else None.

    Returns the findings, a list of CheckFinding in rising order of code,
    empty for a plausible measurement. A check runs only on inputs that passed
    the checks it builds on, so that one mistake gives one finding.
    """
    record = _arguments.measurement(measurement, "measurement", _arguments.any_sigmas)
    at = None if emitter is None else ctypes.byref(_arguments.record(GeoPoint, emitter, "emitter"))
    findings = (_native.CheckFinding * _native.CHECK_MAX_FINDINGS)()
    count = ctypes.c_int(0)
    library = _library()
    library.TwoStar_CHECK(ctypes.byref(record), at, findings, len(findings), ctypes.byref(count))
    return [_explained(library, finding) for finding in findings[:count.value]]


def tle_states(line1: str, line2: str, instants, orientation=EarthOrientation()) -> list:
    """Earth-fixed states of a satellite from its two-line elements (TwoStar_TLE).

    line1, line2: the two lines of 69 characters (no title line); instants:
    seconds since 1970-01-01 UTC (utc_seconds reads ISO 8601); orientation:
    EarthOrientation (UT1 - UTC in seconds, polar motion in arcseconds).
    Returns one OrbitState per instant: SGP4/SDP4 in TEME, turned
    Earth-fixed by GMST 1982 at UT1 with the velocity relative to the Earth,
    and polar motion. A bad checksum, field or length gives every state its
    status and line; an instant before 1957 or more than 30 days from the
    epoch its own.
    """
    from . import _orbits
    return _orbits.tle_states(_library(), line1, line2, _orbits.finite_instants(instants, "instants"), orientation)


def ephemeris_states(text: str, instants, orientation=EarthOrientation()) -> list:
    """Earth-fixed states from a CCSDS orbit ephemeris message in its key = value form (TwoStar_OEM).

    text: the message (frames ITRF, GCRF or EME2000; time systems UTC, TAI,
    TT or GPS), interpolated by Lagrange's polynomial of its
    INTERPOLATION_DEGREE (default 8). Returns one OrbitState per instant; a
    fault of the message gives every state its status and the line at fault,
    an instant outside the message's span "outsideSpan".
    """
    from . import _orbits
    return _orbits.ephemeris_states(_library(), text, _orbits.finite_instants(instants, "instants"), orientation)


class TwoStarWarning(UserWarning):
    """A finding of check() with severity WARNING, issued by fix_scenario."""


def _described(finding: CheckFinding) -> str:
    name = _library().TwoStar_NAME(_native.STATUS_CHECK, finding.code).decode("ascii")
    return "%s: %s" % (name, finding.message)


def _passes_check(measurement, emitter) -> None:
    """Warns of each warning finding, raises ValueError listing each error finding."""
    findings = check(measurement, emitter)
    for finding in findings:
        if finding.severity is Severity.WARNING:
            warnings.warn(_described(finding), TwoStarWarning, stacklevel=3)
    errors = [_described(finding) for finding in findings if finding.severity is Severity.ERROR]
    if errors:
        raise ValueError("\n".join(errors))


def fix_scenario(scenario: Scenario, *, elevation_mask: float = 0.0, check: bool = True) -> FixReport:
    """The fix of a Scenario (see load_scenario), searching where the scenario asks.

    Over its grid; without one, over its search area at the standard steps
    (0.1 and 0.3 degrees); without either, over STANDARD_GRID, the area of
    fix(). Its sigmas (or 0) set the tolerance, and elevation_mask the
    solutions that can be seen, as in fix_over.

    The scenario is checked first (check(), with its emitter when it has one):
    a finding of severity ERROR raises ValueError, one line for each, the
    finding's name and message ("sat1Radius: Satellite positions in metres
    expected: ..."); one of severity WARNING is issued as a TwoStarWarning.
    check=False fixes without checking. ValueError also when the scenario has
    no measurements. With references it calibrates first (calibrate_scenario)
    and fixes with the corrections; with an assumed height, at that height
    (fix_with_prior).
    """
    measurement = scenario.measurement()
    if check:
        _passes_check(measurement, scenario.emitter)
    if not scenario.references and scenario.assumed_height == 0 and scenario.height_sigma == 0:
        return fix_over(measurement, scenario.fix_grid(), elevation_mask)
    calibration = calibrate_scenario(scenario) if scenario.references else None
    return fix_with_prior(measurement, calibration, scenario.assumed_height, scenario.height_sigma,
                          scenario.fix_grid(), elevation_mask)


def _multi_fix(result: _native.MultiFix, fits, alternative) -> MultiFix:
    values = [getattr(result, name) for name, _ in _native.MultiFix._fields_[1:-1]]
    return MultiFix(_solution(result.position), *values, MultiStatus(result.status), fits, alternative)


def fix_many(measurements, grid=None, elevation_mask: float = 0.0, *, calibration: Optional[Calibration] = None,
             assumed_height: float = 0.0, height_sigma: float = 0.0) -> MultiFix:
    """One position from several measurements of one emitter, and a second one
    where the measurements leave it open.

    Every measurement (a Measurement, both sigmas of the measured differences
    positive: ValueError otherwise) is first fixed alone as fix_over does over
    grid (a FixGrid, None for STANDARD_GRID) with elevation_mask (degrees);
    from their solutions that can be seen, a weighted Gauss-Newton solve over
    all residuals moves the position on the ellipsoid. The minimum of least
    cost is the fix, the next its alternative.

    One measurement's lines may cross twice, and measurements of one geometry
    fit both crossings alike: the status is then AMBIGUOUS, for the fix and
    its alternative, and either may be the emitter (see MultiStatus for what
    to do). Measurements taken as the satellites drift tell them apart.

    With a calibration (of calibrate(), the measurements taken at its epoch)
    or an assumed height, the combined fix of TwoStar_MULTIC: each
    measurement corrected, the positions on the surface assumed_height above
    the ellipsoid, and the ellipse with the calibration's errors, common to
    every measurement, and height_sigma's share.

    Returns a MultiFix, its fits in the order of measurements, its alternative
    a MultiFix or None.
    """
    records = [_arguments.measurement(m, "measurements[%d]" % i, _arguments.positive_sigmas)
               for i, m in enumerate(measurements)]
    array = (_native.Measurement * len(records))(*records)
    settings = _arguments.settings(grid, elevation_mask)
    fits = (_native.MeasurementFit * len(records))()
    result, second = _native.MultiFix(), _native.MultiFix()
    if calibration is None and assumed_height == 0 and height_sigma == 0:
        _library().TwoStar_MULTIS(array, len(records), ctypes.byref(settings), ctypes.byref(result),
                                  ctypes.byref(second), fits)
    else:
        fix_prior = _calibration.prior(calibration, assumed_height, height_sigma)
        _library().TwoStar_MULTIC(array, len(records), ctypes.byref(fix_prior), ctypes.byref(settings),
                                  ctypes.byref(result), ctypes.byref(second), fits)
    alternative = None if _solution(second.position) is None else _multi_fix(second, None, None)
    return _multi_fix(result, tuple(MeasurementFit(f.tdoaResidual, f.fdoaResidual, f.tdoaNormalised,
                                                   f.fdoaNormalised, bool(f.outlier)) for f in fits), alternative)




def _measurement_records(array):
    """A numpy array of measurements as native records over a copy of its memory."""
    numpy = _numpy("an array of measurements")
    try:
        rows = numpy.array(array, dtype=numpy.float64, order="C")
    except (TypeError, ValueError) as error:
        raise TypeError("measurements: expected an array of numbers, got %s" % error) from error
    if rows.ndim != 2 or rows.shape[1] not in (_COLUMNS_WITHOUT_SIGMAS, len(MEASUREMENT_COLUMNS)):
        raise TypeError("measurements: expected an array of shape (N, %d), or (N, %d) without sigmas, got %s"
                        % (len(MEASUREMENT_COLUMNS), _COLUMNS_WITHOUT_SIGMAS, rows.shape))
    if rows.shape[1] == _COLUMNS_WITHOUT_SIGMAS:
        rows = numpy.hstack([rows, numpy.zeros((len(rows), len(ErrorSigmas._fields)))])
    sigmas = rows[:, _COLUMNS_WITHOUT_SIGMAS:]
    refused = ~(numpy.isfinite(sigmas) & (sigmas >= 0)).all(axis=1)
    if refused.any():
        first = int(numpy.argmax(refused))
        _arguments.sigmas(sigmas[first].tolist(), "measurements[%d].sigmas" % first)  # raises, naming the field
    # A row of float64 in the order of MEASUREMENT_COLUMNS is a native Measurement, byte for byte;
    # the records keep the copy alive.
    return (_native.Measurement * len(rows)).from_buffer(rows)


def _thread_count(threads, count: int) -> int:
    if threads is None:
        threads = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
    elif isinstance(threads, bool) or not isinstance(threads, int) or threads < 1:
        raise ValueError("threads: expected a positive integer, got %r" % (threads,))
    return max(1, min(threads, count))


def _batch_solutions(solutions, as_array: bool) -> BatchSolutions:
    """One solution of every report as columns; solutions: a numpy structured array or native records."""
    if as_array:
        numpy = _numpy("as_array=True")
        point = solutions["point"]
        absent = (point["lon"] == _native.NO_SOLUTION) & (point["lat"] == _native.NO_SOLUTION) & \
                 (point["height"] == _native.NO_SOLUTION)
        coordinates = [numpy.where(absent, numpy.nan, point[name]) for name in GeoPoint._fields]
        return BatchSolutions(*coordinates, solutions["tdoaResidual"].copy(), solutions["fdoaResidual"].copy(),
                              solutions["passes"].copy(), solutions["status"].copy())
    each = [_fix_solution(s) for s in solutions]
    coordinates = [[None if s.point is None else s.point[i] for s in each] for i in range(len(GeoPoint._fields))]
    return BatchSolutions(*coordinates, *([getattr(s, name) for s in each] for name in FixSolution._fields[1:]))


def fix_batch(measurements, grid=None, threads: Optional[int] = None, *, elevation_mask: float = 0.0,
              as_array: Optional[bool] = None) -> BatchFix:
    """fix_over of many measurements, several at a time on threads.

    measurements: a sequence of Measurement (or of their values), or a numpy
    array with one measurement a row: shape (N, 33), the columns those of
    MEASUREMENT_COLUMNS, i.e. sat1.x, .y, .z, .vx, .vy, .vz, the same of sat2,
    station1.lon, .lat, .height, the same of station2 and ref_site,
    dto_target, dfo_target, dto_ref, dfo_ref, f_up_target, f_down_target,
    f_up_ref, f_down_ref, then sigmas.time_difference, .frequency_difference,
    .sat_position, .sat_velocity; shape (N, 29) leaves the sigmas 0. grid: a
    FixGrid for all, None for STANDARD_GRID; elevation_mask: degrees, as in
    fix_over. threads: how many fixes run at
    once (TwoStar_FIXB's threads), by default one per processor this process
    may use.

    Returns BatchFix(primary, secondary) of BatchSolutions in input order:
    numpy arrays with as_array=True, the default when numpy is installed,
    else lists. Each solution is bit for bit that of fix_over with the same
    measurement, grid and mask.
    """
    if as_array is None:
        as_array = importlib.util.find_spec("numpy") is not None
    if type(measurements).__module__ == "numpy":
        records = _measurement_records(measurements)
    else:
        converted = [_arguments.measurement(m, "measurements[%d]" % i) for i, m in enumerate(measurements)]
        records = (_native.Measurement * len(converted))(*converted)
    count = len(records)
    workers = _thread_count(threads, count)
    settings = _arguments.settings(grid, elevation_mask)
    reports = (_native.FixReport * count)()
    # The library's batch runs its own threads for the call, outside the interpreter's lock.
    _library().TwoStar_FIXB(records, count, settings, workers, reports)
    if as_array:
        table = _numpy("as_array=True").ctypeslib.as_array(reports)
        return BatchFix(_batch_solutions(table["primary"], True), _batch_solutions(table["secondary"], True))
    return BatchFix(_batch_solutions([r.primary for r in reports], False),
                    _batch_solutions([r.secondary for r in reports], False))
