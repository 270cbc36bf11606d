"""Checking arguments and converting them to the library's records.

Every error names the argument down to its field ("measurement.station1.lat"):
ctypes alone would zero-fill a short record and name a bad value only by its
position in the call.
"""
from __future__ import annotations

import math
from typing import NamedTuple, Optional

from . import _native
from ._records import STANDARD_GRID, ErrorSigmas, FixGrid, GeoPoint, Measurement, SatState, SearchArea

_NATIVE = {SatState: _native.SatState, GeoPoint: _native.GeoPoint, SearchArea: _native.SearchArea,
           ErrorSigmas: _native.ErrorSigmas}

# A Measurement's fields: its sites' records, then the measured differences and carriers, then its sigmas.
SITE_KINDS = (SatState, SatState, GeoPoint, GeoPoint, GeoPoint)
SCALAR_FIELDS = Measurement._fields[len(SITE_KINDS):-1]
MEASURED_DIFFERENCE_SIGMAS = ErrorSigmas._fields[:2]  # what the combined fix weights a measurement by


def number(value, what: str) -> float:
    """value as a float; TypeError naming what unless it is a number."""
    # float() alone would read text too; ctypes alone refuses numbers other than int and float (numpy.float32).
    if isinstance(value, (str, bytes)) or not hasattr(value, "__float__"):
        raise TypeError("%s: expected a number, got %r" % (what, value))
    return float(value)


def _count(values) -> Optional[int]:
    try:
        return len(values)
    except TypeError:
        return None


def _wrong_count(what: str, expected: str, names, values) -> TypeError:
    count = _count(values)
    got = type(values).__name__ if count is None else count
    return TypeError("%s: expected %s (%s), got %s" % (what, expected, ", ".join(names), got))


def _numbers(kind, values, what: str) -> list:
    if _count(values) != len(kind._fields):
        raise _wrong_count(what, "%d numbers" % len(kind._fields), kind._fields, values)
    return [number(v, "%s.%s" % (what, name)) for v, name in zip(values, kind._fields)]


class _Window(NamedTuple):
    low: float
    high: float


def window(values, what: str) -> list:
    """A window of values searched, (low, high), as two floats; TypeError naming what otherwise."""
    return _numbers(_Window, values, what)


def record(kind, values, what: str):
    """The native record of kind (SatState, GeoPoint, SearchArea or ErrorSigmas) from any sequence."""
    return _NATIVE[kind](*_numbers(kind, values, what))


def sigmas(values, what: str, positive: bool = False):
    """The native ErrorSigmas; ValueError naming the field unless each is finite
    and not negative, and with positive, the two of the measured differences above 0."""
    checked = _numbers(ErrorSigmas, values, what)
    for name, value in zip(ErrorSigmas._fields, checked):
        if not math.isfinite(value) or value < 0:
            raise ValueError("%s.%s: expected a finite number, not negative, got %r" % (what, name, value))
        if positive and name in MEASURED_DIFFERENCE_SIGMAS and value == 0:
            raise ValueError("%s.%s: expected a positive number, since it weights the measurement, got %r"
                             % (what, name, value))
    return _native.ErrorSigmas(*checked)


def positive_sigmas(values, what: str):
    """sigmas() of a measurement the combined fix weights: those of the measured differences above 0."""
    return sigmas(values, what, positive=True)


def any_sigmas(values, what: str):
    """The native ErrorSigmas of any four numbers, left for the check to judge."""
    return record(ErrorSigmas, values, what)


def measurement(values, what: str, sigmas_of=sigmas):
    """The native Measurement from a Measurement or the sequence of its values (sigmas optional),
    its sigmas converted and checked by sigmas_of."""
    fields = Measurement._fields
    if _count(values) not in (len(fields), len(fields) - 1):
        raise _wrong_count(what, "%d or %d values" % (len(fields) - 1, len(fields)), fields, values)
    m = Measurement(*values)
    sites = [record(kind, getattr(m, name), "%s.%s" % (what, name)) for kind, name in zip(SITE_KINDS, fields)]
    scalars = [number(getattr(m, name), "%s.%s" % (what, name)) for name in SCALAR_FIELDS]
    return _native.Measurement(*sites, *scalars, sigmas_of(m.sigmas, "%s.sigmas" % what))


def grid(values):
    """The native FixGrid; STANDARD_GRID for None."""
    if values is None:
        values = STANDARD_GRID
    if _count(values) != len(FixGrid._fields):
        raise _wrong_count("grid", "%d values" % len(FixGrid._fields), FixGrid._fields, values)
    area, tdoa_step, fdoa_step = values
    return _native.FixGrid(record(SearchArea, area, "grid.area"), number(tdoa_step, "grid.tdoa_step"),
                           number(fdoa_step, "grid.fdoa_step"))


def settings(grid_values, elevation_mask) -> _native.FixSettings:
    """The native FixSettings of a grid (None for STANDARD_GRID) and a mask in degrees; the library
    judges their ranges."""
    return _native.FixSettings(grid(grid_values), number(elevation_mask, "elevation_mask"))
