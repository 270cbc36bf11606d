"""Satellites from two-line elements and ephemeris messages (TwoStar_TLE, TwoStar_OEM)."""
from __future__ import annotations

import calendar
import ctypes
import datetime
import math
from typing import NamedTuple, Optional

from . import _native
from ._records import SatState


class OrbitState(NamedTuple):
    """A satellite's Earth-fixed (ITRF) state at one instant, or why there is none.

    status: the library's name of it ("ok", "checksum", "farFromEpoch",
    "outsideSpan", ...); line: the input line at fault, from 1, else 0. state
    is all 0 unless status is "ok" or "decayed".
    """
    state: SatState
    status: str
    line: int


class EarthOrientation(NamedTuple):
    """UT1 - UTC (s) and polar motion (arcseconds), from the IERS bulletins."""
    dut1: float = 0.0
    xp: float = 0.0
    yp: float = 0.0


def utc_seconds(text: str) -> Optional[float]:
    """Seconds since 1970-01-01 UTC of an ISO 8601 instant ("2026-12-24T12:00:00Z", or the day of the
    year: "2026-358T12:00:00Z"); None when it is none."""
    plain = text[:-1] if text.endswith("Z") else text
    try:
        if len(plain) >= 8 and plain[8:9] == "T" and plain[4:5] == "-":
            whole, _, fraction = plain.partition(".")
            moment = datetime.datetime.strptime(whole, "%Y-%jT%H:%M:%S")
            if fraction and not fraction.isdigit():
                return None
            extra = float("0." + fraction) if fraction else 0.0
        else:
            moment, extra = datetime.datetime.fromisoformat(plain), 0.0
    except ValueError:
        return None
    if moment.tzinfo is not None and moment.utcoffset() != datetime.timedelta(0):
        return None
    return calendar.timegm(moment.utctimetuple()) + moment.microsecond / 1e6 + extra


def _states(library, call, instants, orientation) -> list:
    times = [float(t) for t in instants]
    count = len(times)
    at = (ctypes.c_double * max(count, 1))(*times)
    out = (_native.OrbitState * max(count, 1))()
    e = _native.EarthOrientation(*EarthOrientation(*orientation))
    call(at, count, ctypes.byref(e), out)
    return [OrbitState(SatState(r.state.x, r.state.y, r.state.z, r.state.vx, r.state.vy, r.state.vz),
                       library.TwoStar_NAME(_native.STATUS_ORBIT, r.status).decode("ascii"), r.line)
            for r in out[:count]]


def tle_states(library, line1: str, line2: str, instants, orientation=EarthOrientation()) -> list:
    lines = [line.encode("ascii", "replace") for line in (line1, line2)]
    return _states(library, lambda *args: library.TwoStar_TLE(*lines, *args), instants, orientation)


def ephemeris_states(library, text: str, instants, orientation=EarthOrientation()) -> list:
    message = text.encode("utf-8", "replace")
    return _states(library, lambda *args: library.TwoStar_OEM(message, *args), instants, orientation)


def finite_instants(instants, name: str) -> list:
    values = [float(t) for t in instants]
    if any(not math.isfinite(t) for t in values):
        raise ValueError("%s must be finite seconds since 1970-01-01 UTC" % name)
    return values
