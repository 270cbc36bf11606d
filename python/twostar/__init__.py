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
from typing import NamedTuple, Optional, Sequence

from . import _native

__all__ = [
    "SatState", "GeoPoint", "SearchArea", "Row", "Fix",
    "trace_time_difference_line", "trace_frequency_difference_line", "fix", "load_library",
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


def _geometry(sat1, sat2, station1, station2, ref_site, area):
    records = (
        _record(_native.SatState, sat1, "sat1"),
        _record(_native.SatState, sat2, "sat2"),
        _record(_native.GeoPoint, station1, "station1"),
        _record(_native.GeoPoint, station2, "station2"),
        _record(_native.GeoPoint, ref_site, "ref_site"),
        _record(_native.SearchArea, area, "area"),
    )
    return [ctypes.byref(record) for record in records]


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
