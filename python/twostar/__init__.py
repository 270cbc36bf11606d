"""Locate a ground emitter from one signal relayed by two satellites.

A ctypes binding of libtwostar. Units throughout: degrees (longitude east,
latitude north), metres, seconds, metres per second; satellite states are
Earth-centred, Earth-fixed. Frequencies and frequency differences share one
unit: the lines accept any, the fix needs hertz.

Records may be given as the named tuples below or as any sequence of the same
numbers in the same order.

The library is found through the environment variable TWOSTAR_LIBRARY (a
path), else next to this package, else by the system's loader; or call
load_library(path) before anything else.
"""
from __future__ import annotations

import ctypes
import enum
from typing import NamedTuple, Optional, Sequence

from . import _native

__all__ = [
    "SatState", "GeoPoint", "SearchArea", "Row", "Fix", "ErrorSigmas", "FixQuality", "QualityStatus",
    "trace_time_difference_line", "trace_frequency_difference_line", "fix", "fix_quality", "load_library",
    "Measurement", "FixGrid", "STANDARD_GRID", "FixStatus", "FixSolution", "FixReport", "fix_over",
    "MultiStatus", "MeasurementFit", "MultiFix", "fix_many",
]


class SatState(NamedTuple):
    """A satellite's ECEF position (m) and velocity (m/s)."""
    x: float
    y: float
    z: float
    vx: float
    vy: float
    vz: float


class GeoPoint(NamedTuple):
    """Longitude (degrees east), latitude (degrees north), height above the ellipsoid (m)."""
    lon: float
    lat: float
    height: float


class SearchArea(NamedTuple):
    """The part of the Earth's surface a line is traced in, degrees."""
    lat_min: float
    lat_max: float
    lon_min: float
    lon_max: float


class Row(NamedTuple):
    """One latitude row of a line: up to two crossing longitudes, None where absent; degrees."""
    lat: float
    lon_a: Optional[float]
    lon_b: Optional[float]


class Fix(NamedTuple):
    """The primary and secondary solution of a fix; None where a solution does not exist."""
    primary: Optional[GeoPoint]
    secondary: Optional[GeoPoint]


class ErrorSigmas(NamedTuple):
    """Standard deviations of independent, zero-mean normal errors.

    time_difference: s, of each measured time difference, target and reference
    alike; frequency_difference: of each measured frequency difference, in the
    carriers' unit; sat_position: m, of each ECEF position component of each
    satellite; sat_velocity: m/s, of each ECEF velocity component of each
    satellite. The satellites' default 0 means their states are exact.
    """
    time_difference: float
    frequency_difference: float
    sat_position: float = 0.0
    sat_velocity: float = 0.0


class QualityStatus(enum.IntEnum):
    """Whether a FixQuality holds an error ellipse, and if not, why."""
    OK = 0
    INVALID_INPUT = 1   # no solution (None), or a standard deviation negative or not finite
    NOT_FINITE = 2      # the point, or a residual or a derivative there, is not finite
    FLAT_RESIDUAL = 3   # a residual does not change along the surface (satellites at rest)
    PARALLEL_LINES = 4  # the two lines run parallel at the point


class FixQuality(NamedTuple):
    """How well a solution is determined.

    tdoa_residual: m, the time-difference residual at the point;
    fdoa_residual: the frequency-difference residual, in the carriers' unit;
    height: m above the ellipsoid; crossing_angle: degrees (0 to 90) at which
    the two lines cross; semi_major, semi_minor: m, the 1-sigma error ellipse
    on the local horizontal plane; orientation: degrees clockwise from north of
    its major axis, in [0, 180); cep50: m, the radius of the circle around the
    point that holds half the fixes; status: a QualityStatus.

    Unless status is OK, the axes and cep50 are float('inf') and both angles
    0; the residuals and height are inf where they cannot be evaluated. No
    field is ever None or NaN.
    """
    tdoa_residual: float
    fdoa_residual: float
    height: float
    crossing_angle: float
    semi_major: float
    semi_minor: float
    orientation: float
    cep50: float
    status: QualityStatus


class Measurement(NamedTuple):
    """Everything one fix is computed from.

    The records as for fix(); the time differences in seconds, the frequency
    differences and carriers in hertz; sigmas: the ErrorSigmas of this
    measurement, all 0 when unknown (fix_many needs both measurement sigmas
    positive).
    """
    sat1: SatState
    sat2: SatState
    station1: GeoPoint
    station2: GeoPoint
    ref_site: GeoPoint
    dto_target: float
    dfo_target: float
    dto_ref: float
    dfo_ref: float
    f_up_target: float
    f_down_target: float
    f_up_ref: float
    f_down_ref: float
    sigmas: ErrorSigmas = ErrorSigmas(0.0, 0.0)


class FixGrid(NamedTuple):
    """Where and how finely the two lines of a fix are traced.

    area: SearchArea, latitudes within -90..90; any longitudes with
    lon_min < lon_max <= lon_min + 360, so an area across the antimeridian is
    e.g. 170..200. tdoa_step, fdoa_step: degrees, the rows and cells of the
    time- and the frequency-difference line; each line at most 1e8 cells.
    """
    area: SearchArea
    tdoa_step: float = 0.1
    fdoa_step: float = 0.3


STANDARD_GRID = FixGrid(SearchArea(-60.0, 60.0, 0.0, 150.0), 0.1, 0.3)  # the grid of fix()


class FixStatus(enum.IntEnum):
    """What became of one solution of fix_over."""
    FOUND = 0               # the point solves both equations
    NO_LINE = 1             # a line has no row in the area
    NO_SECOND_CROSSING = 2  # secondary only: the lines come no closer than 1.2 degrees away from the primary
    SINGULAR = 3            # the refinement met a singular system or left the finite numbers
    NOT_CONVERGED = 4       # the point is given, but its final residuals exceed the tolerance
    INVALID_INPUT = 5       # a grid refused, or a sigma of a measured difference negative or not finite
    NOT_VISIBLE = 6         # the point is given, but a satellite is below the horizon there


class FixSolution(NamedTuple):
    """One solution of fix_over.

    point: GeoPoint, longitude in (-180, 180], or None unless status is FOUND,
    NOT_CONVERGED or NOT_VISIBLE; tdoa_residual: m, fdoa_residual: Hz, the final residuals
    (inf without a point); passes: refinement passes until the point settled
    to a micrometre (at most 20); status: a FixStatus.
    """
    point: Optional[GeoPoint]
    tdoa_residual: float
    fdoa_residual: float
    passes: int
    status: FixStatus


class FixReport(NamedTuple):
    """The primary and secondary solution of fix_over."""
    primary: FixSolution
    secondary: FixSolution


class MultiStatus(enum.IntEnum):
    """What became of the combined fix of fix_many."""
    OK = 0
    INVALID_INPUT = 1   # no measurement, a sigma of a measured difference not positive or not finite, a grid refused
    NO_CANDIDATE = 2    # no single-measurement fix gave a starting point
    SINGULAR = 3        # the measurements do not determine a position
    NOT_CONVERGED = 4   # the solve did not settle; the last position and its ellipse are given


class MeasurementFit(NamedTuple):
    """How one measurement fits the combined position.

    tdoa_residual: m, fdoa_residual: Hz, at the position; tdoa_normalised,
    fdoa_normalised: the pair whitened by its covariance (uncorrelated, unit
    variance); outlier: True where either exceeds 3 in magnitude.
    """
    tdoa_residual: float
    fdoa_residual: float
    tdoa_normalised: float
    fdoa_normalised: float
    outlier: bool


class MultiFix(NamedTuple):
    """The combined position of fix_many.

    position: GeoPoint at height 0, longitude in (-180, 180], or None unless
    status is OK or NOT_CONVERGED; semi_major, semi_minor (m), orientation
    (degrees clockwise from north, 0..180) and cep50 (m): the 1-sigma error
    ellipse as in FixQuality; covariance_east, covariance_north,
    covariance_east_north: m^2, the position's covariance on the local
    horizontal; cost: the sum of the squared normalised residuals;
    degrees_of_freedom: 2 * count - 2; p_value: the chance that consistent
    measurements give a cost at least this large; outliers: how many
    measurements are flagged; candidates: starting points solved from;
    iterations: of the solve kept; status: a MultiStatus; fits: one
    MeasurementFit per measurement, in input order.
    """
    position: Optional[GeoPoint]
    semi_major: float
    semi_minor: float
    orientation: float
    cep50: float
    covariance_east: float
    covariance_north: float
    covariance_east_north: float
    cost: float
    degrees_of_freedom: int
    p_value: float
    outliers: int
    candidates: int
    iterations: int
    status: MultiStatus
    fits: tuple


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


def _record(kind, values: Sequence[float], what: str):
    # ctypes would silently zero-fill missing fields; a short record is an error here.
    if len(values) != len(kind._fields_):
        raise TypeError("%s needs %d numbers, got %d" % (what, len(kind._fields_), len(values)))
    return kind(*values)


def _sites(sat1, sat2, station1, station2, ref_site):
    records = (
        _record(_native.SatState, sat1, "sat1"),
        _record(_native.SatState, sat2, "sat2"),
        _record(_native.GeoPoint, station1, "station1"),
        _record(_native.GeoPoint, station2, "station2"),
        _record(_native.GeoPoint, ref_site, "ref_site"),
    )
    return [ctypes.byref(record) for record in records]


def _geometry(sat1, sat2, station1, station2, ref_site, area):
    return _sites(sat1, sat2, station1, station2, ref_site) + [
        ctypes.byref(_record(_native.SearchArea, area, "area"))]


def _crossing(lon: float) -> Optional[float]:
    return None if lon == _native.ABSENT_CROSSING else lon


def _row_list(rows, count: int) -> list:
    records = ctypes.cast(rows, ctypes.POINTER(_native.LineRow))
    return [Row(r.lat, _crossing(r.lonA), _crossing(r.lonB)) for r in records[:count]]


def _row_array(rows, count: int):
    try:
        import numpy
    except ImportError as error:
        raise ImportError("as_array=True needs numpy") from error
    if count == 0:
        return numpy.empty((0, 3))
    array = numpy.ctypeslib.as_array(rows, shape=(count, 3)).copy()
    crossings = array[:, 1:]
    crossings[crossings == _native.ABSENT_CROSSING] = numpy.nan
    return array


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

    Returns a list of Row in rising latitude, empty when nothing was found.
    With as_array=True (needs numpy) a float array of shape (rows, 3) instead,
    NaN marking an absent crossing.
    """
    geometry = _geometry(sat1, sat2, station1, station2, ref_site, area)
    return _trace("TwoStar_SCX", geometry, (dto_target, dto_ref), as_array)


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
    measurements = (dfo_target, dfo_ref, f_up_target, f_down_target, f_up_ref, f_down_ref)
    return _trace("TwoStar_PCX", geometry, measurements, as_array)


def _solution(point) -> Optional[GeoPoint]:
    values = (point.lon, point.lat, point.height)
    return None if values == (_native.NO_SOLUTION,) * 3 else GeoPoint(*values)


def fix(sat1, sat2, station1, station2, ref_site,
        dto_target: float, dfo_target: float, dto_ref: float, dfo_ref: float,
        f_up_target: float, f_down_target: float, f_up_ref: float, f_down_ref: float) -> Fix:
    """Locates the emitter where the two lines cross, refined on the ellipsoid.

    Both lines are traced over latitudes -60..60 and longitudes 0..150 degrees.
    Records as for the lines. Note the order of the measurements: the target's
    time difference (s) and frequency difference, then the reference's; the
    frequency differences and the carrier frequencies in hertz.

    Returns Fix(primary, secondary): primary where the lines come closest,
    secondary at a second crossing away from it; either None where there is
    no such solution.
    """
    geometry = _geometry(sat1, sat2, station1, station2, ref_site, (0, 0, 0, 0))
    result = _native.FixResult()
    _library().TwoStar_DTFO_DW(*geometry, dto_target, dfo_target, dto_ref, dfo_ref,
                               f_up_target, f_down_target, f_up_ref, f_down_ref, ctypes.byref(result))
    return Fix(_solution(result.primary), _solution(result.secondary))


def fix_quality(sat1, sat2, station1, station2, ref_site,
                dto_target: float, dfo_target: float, dto_ref: float, dfo_ref: float,
                f_up_target: float, f_down_target: float, f_up_ref: float, f_down_ref: float,
                point: Optional[GeoPoint], sigmas: ErrorSigmas) -> FixQuality:
    """How well point, a solution of fix() with the same inputs, is determined.

    The errors in sigmas (an ErrorSigmas) are carried to first order through
    the measurement models onto the local horizontal plane at point; a
    satellite's error enters the target's and the reference's term alike, and
    its common part cancels as it does in the fix. Measurements and records as
    for fix(); the frequencies, frequency differences and
    sigmas.frequency_difference share one unit. point may be None (a missing
    solution): the status is then INVALID_INPUT.

    Returns a FixQuality; see there for the units and for what a status other
    than OK leaves in the fields.
    """
    at = _record(_native.GeoPoint, (_native.NO_SOLUTION,) * 3 if point is None else point, "point")
    errors = _record(_native.ErrorSigmas, sigmas, "sigmas")
    result = _native.FixQuality()
    _library().TwoStar_ERR(*_sites(sat1, sat2, station1, station2, ref_site),
                           dto_target, dfo_target, dto_ref, dfo_ref,
                           f_up_target, f_down_target, f_up_ref, f_down_ref,
                           ctypes.byref(at), ctypes.byref(errors), ctypes.byref(result))
    values = [getattr(result, name) for name, _ in _native.FixQuality._fields_]
    return FixQuality(*values[:-1], QualityStatus(values[-1]))


def _measurement(values, what: str):
    if len(values) != len(Measurement._fields) and len(values) != len(Measurement._fields) - 1:
        raise TypeError("%s needs %d or %d values, got %d" % (
            what, len(Measurement._fields) - 1, len(Measurement._fields), len(values)))
    m = Measurement(*values)
    sats = [_record(_native.SatState, sat, "%s.%s" % (what, name)) for sat, name in ((m.sat1, "sat1"), (m.sat2, "sat2"))]
    sites = [_record(_native.GeoPoint, site, "%s.%s" % (what, name))
             for site, name in ((m.station1, "station1"), (m.station2, "station2"), (m.ref_site, "ref_site"))]
    return _native.Measurement(*sats, *sites, m.dto_target, m.dfo_target, m.dto_ref, m.dfo_ref,
                               m.f_up_target, m.f_down_target, m.f_up_ref, m.f_down_ref,
                               _record(_native.ErrorSigmas, m.sigmas, "%s.sigmas" % what))


def _grid(grid):
    # None passes a null pointer: the library's own standard grid.
    if grid is None:
        return None
    if len(grid) != len(FixGrid._fields):
        raise TypeError("grid needs %d values (area, tdoa_step, fdoa_step), got %d" % (len(FixGrid._fields), len(grid)))
    area, tdoa_step, fdoa_step = grid
    return ctypes.byref(_native.FixGrid(_record(_native.SearchArea, area, "grid.area"), tdoa_step, fdoa_step))


def _fix_solution(s) -> FixSolution:
    return FixSolution(_solution(s.point), s.tdoaResidual, s.fdoaResidual, s.passes, FixStatus(s.status))


def fix_over(measurement, grid=None) -> FixReport:
    """The fix of fix() over a grid of your choosing, with a status for each solution.

    measurement: a Measurement (or a sequence of its values; sigmas may be left
    out); grid: a FixGrid, or None for STANDARD_GRID, with which the points are
    exactly those of fix() but for a crossing fix() misses where a line runs
    along the rows (see TwoStar_FIX). The final residuals are those of the
    position the refinement ended at; a solution is NOT_CONVERGED when one
    exceeds 1/100 of its standard deviation as measurement.sigmas gives it,
    or, where that is 0, the model's rounding.

    Returns FixReport(primary, secondary) of FixSolution.
    """
    record = _measurement(measurement, "measurement")
    report = _native.FixReport()
    _library().TwoStar_FIX(ctypes.byref(record), _grid(grid), ctypes.byref(report))
    return FixReport(_fix_solution(report.primary), _fix_solution(report.secondary))


def fix_many(measurements, grid=None) -> MultiFix:
    """One position from several measurements of one emitter.

    Every measurement (a Measurement, both sigmas of the measured differences
    positive) is first fixed alone over grid (a FixGrid, None for
    STANDARD_GRID); from each solution found, a weighted Gauss-Newton solve
    over all residuals moves the position on the ellipsoid, and the start
    with the smallest cost is kept.

    Returns a MultiFix, its fits in the order of measurements.
    """
    records = [_measurement(m, "measurements[%d]" % i) for i, m in enumerate(measurements)]
    array = (_native.Measurement * len(records))(*records)
    fits = (_native.MeasurementFit * len(records))()
    result = _native.MultiFix()
    _library().TwoStar_MULTI(array, len(records), _grid(grid), ctypes.byref(result), fits)
    position = (result.position.lon, result.position.lat, result.position.height)
    has_position = result.status in (MultiStatus.OK, MultiStatus.NOT_CONVERGED)
    values = [getattr(result, name) for name, _ in _native.MultiFix._fields_[1:-1]]
    return MultiFix(GeoPoint(*position) if has_position else None, *values, MultiStatus(result.status),
                    tuple(MeasurementFit(f.tdoaResidual, f.fdoaResidual, f.tdoaNormalised, f.fdoaNormalised,
                                         bool(f.outlier)) for f in fits))
